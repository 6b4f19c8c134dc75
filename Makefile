# Quendal: `make test` builds everything and runs every test; `make run`
# starts the Windows program under Wine on the demo in-box. Both install what
# they need first (scripts/install-deps.sh).

JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
NATIVE    := build/native
WIN32DIR  := build/win32
ASAN      := build/asan
TSAN      := build/tsan

.PHONY: all deps layers native win32 test unit asan tsan fuzz-short unit32 e2e run demo bench bench-win32 fuzz dist clean

all: native win32

deps:
	@bash scripts/install-deps.sh

# The native build is compiled from a profile of its own scans (made again
# by scripts/train-profile.sh whenever a source is newer than it).
native: deps
	@bash scripts/train-profile.sh native $(JOBS)
	@cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release -DQUENDAL_PROFILE=use \
	  -DQUENDAL_PROFILE_DIR=$(CURDIR)/build/profile/counts >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS) -- --no-print-directory

# The same for the Windows build: its profile is counted by the 32-bit
# engine program under Wine.
win32: deps
	@bash scripts/train-profile.sh win32 $(JOBS)
	@cmake -S . -B $(WIN32DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-i686.cmake -DQUENDAL_PROFILE=use \
	  -DQUENDAL_PROFILE_DIR=$(CURDIR)/build/profile/counts32 >/dev/null
	@cmake --build $(WIN32DIR) -j $(JOBS) -- --no-print-directory

# The includes of the product's folders run downward only, and <windows.h>
# stands only in the Win32 files (scripts/check-layers.py).
layers: deps
	@python3 scripts/check-layers.py --self-test
	@python3 scripts/check-layers.py

# The native test suite.
unit: native
	@cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)

# The native test suite once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DQUENDAL_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS) --target quendal_tests quendal-scan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The native test suite once more under ThreadSanitizer: the message loop
# reads parts ahead on other threads while the scan's thread writes the
# in-box copy, and no byte may be read and written at once.
tsan: deps
	@cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target quendal_tests quendal-scan
	@cd $(TSAN) && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure -j $(JOBS)

# Each fuzz target for a short time (about 30 s), so a regression shows in
# make test; make fuzz runs them for ten minutes each. Either way the fast
# scan and the plain-search companion are then run on the scan targets'
# inputs and must write the same (fuzz/same-scan.sh); after make fuzz the
# 32-bit program's whole scans must also write what the native companion
# writes, on a sample of what the runs kept (tests/win32/run.sh).
fuzz-short: deps native
	@bash fuzz/run.sh 30

fuzz: deps native win32
	@cmake --build $(WIN32DIR) -j $(JOBS) --target quendal-tests32 -- --no-print-directory
	@bash fuzz/run.sh 600

# The 32-bit tests under Wine: only the vector forms of Quendal.exe use
# vector instructions, and the engine's differential tests and its whole
# scans (against the native companion's files) pass with each of its
# forms (tests/win32/).
unit32: native win32
	@cmake --build $(WIN32DIR) -j $(JOBS) --target quendal-tests32 -- --no-print-directory
	@bash tests/win32/run.sh $(WIN32DIR)

# The end-to-end tests of Quendal.exe under Wine and Xvfb.
e2e: native win32
	@bash tests/e2e/run.sh $(WIN32DIR)/Quendal.exe

test: layers native win32 unit asan tsan fuzz-short unit32 e2e dist
	@echo "make test: all suites passed"

# The zip for Windows users: Quendal.exe and its read-me, in build/dist.
dist: win32
	@python3 scripts/make-dist.py $(WIN32DIR)/Quendal.exe build/dist

# The companion on the demo in-box, in build/demo.
demo: native
	@mkdir -p build/demo
	@cd build/demo && ../native/quendal-scan --in-box ../../samples/demo-inbox.mbx \
	  --pgn games.pgn --nickname Anna || true

run: win32
	@bash scripts/run-wine.sh

# The scan benchmarks on large generated in-boxes (build/bench); not part of
# make test.
bench: native
	@QUENDAL_BUILD=$(NATIVE) bash bench/run.sh

# Quendal.exe under Wine against quendal-scan on generated 10 MB and 100 MB
# in-boxes (and the 32-bit engine program when it is built); not part of
# make test.
bench-win32: native win32
	@QUENDAL_BUILD=$(NATIVE) bash bench/win32.sh $(WIN32DIR)/Quendal.exe

clean:
	rm -rf build
