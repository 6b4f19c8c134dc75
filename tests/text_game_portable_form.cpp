// The fast text-game conversion compiled once more without its SSE2 blocks,
// as the 32-bit build runs it (eight bytes at a time throughout), for the
// tests to hold against the plain form beside the form this build runs. The
// engine's source is compiled inside a namespace of its own; its headers are
// taken in here first, so that only its definitions land in that namespace.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/calendar.h"
#include "engine/text.h"
#include "engine/text_game_lines.h"
#include "engine/text_game_pgn.h"
#include "engine/vector_forms.h"

#define QUENDAL_PORTABLE_SEARCH 1
namespace portable_form {
#include "engine/text_game_pgn.cpp"
}  // namespace portable_form
