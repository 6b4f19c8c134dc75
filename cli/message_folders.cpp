// Maildir folders and .eml files as in-boxes of the companion.
#include "cli/message_folders.h"

#include <algorithm>
#include <cstdio>

#include "engine/message_file.h"
#include "engine/text.h"
#include "platform/files.h"

namespace {

constexpr size_t FIRST_CAPACITY = 1u << 20;  // the in-box buffer's first size; it grows as needed

bool IsEmlFile(const std::string& path) {
    return path.size() > 4 && EqualsNoCase(path.c_str() + path.size() - 4, ".eml");
}

// The message files in the Eudora form, one after another, as the scan's
// in-box; each is read whole through the platform's in-box load. A file that
// cannot be opened stops the load, or, with skipUnreadable (a mail client may
// move a Maildir file meanwhile), is left out; either way it is named on
// standard error.
LoadStatus LoadMessageFiles(const std::vector<std::string>& files, bool skipUnreadable,
                            uint32_t reserve, LoadedFile& out) {
    out = LoadedFile{};
    LoadedFile inBox;
    if (!AllocateLoadedFile(inBox, FIRST_CAPACITY + reserve)) return LoadStatus::NO_MEMORY;
    for (const std::string& path : files) {
        LoadedFile message;
        const LoadStatus status = LoadWholeFile(path.c_str(), 0, message);
        if (status == LoadStatus::CANT_OPEN) {
            std::fprintf(stderr, "quendal-scan: cannot read message file \"%s\"%s\n", path.c_str(),
                         skipUnreadable ? " (left out)" : "");
            if (skipUnreadable) continue;
            ReleaseLoadedFile(inBox);
            return LoadStatus::CANT_OPEN;
        }
        const bool added = status == LoadStatus::OK &&
                           AppendEudoraMessage(message.data, message.size, reserve, inBox);
        ReleaseLoadedFile(message);
        if (!added) {
            ReleaseLoadedFile(inBox);
            return LoadStatus::NO_MEMORY;
        }
    }
    out = inBox;
    return LoadStatus::OK;
}

struct MaildirEntry {
    bool timed;        // the name begins with a delivery time
    uint64_t time;     // that time, in seconds
    std::string name;  // the file name
    std::string path;  // folder/cur/name or folder/new/name
};

bool Trashed(const std::string& name) {
    const size_t info = name.find(":2,");
    return info != std::string::npos && name.find('T', info + 3) != std::string::npos;
}

}  // namespace

bool MaildirMessages(const std::string& folder, std::vector<std::string>& files) {
    files.clear();
    std::vector<MaildirEntry> entries;
    bool isMaildir = false;
    for (const char* part : {"cur", "new"}) {
        const std::string directory = folder + "/" + part;
        std::vector<std::string> names;
        if (!ListFolderFiles(directory.c_str(), names)) continue;
        isMaildir = true;
        for (const std::string& name : names) {
            if (name.empty() || name[0] == '.' || Trashed(name)) continue;
            MaildirEntry e{false, 0, name, directory + "/" + name};
            const char* digits = name.c_str();
            e.timed = ReadDigits(digits, nullptr, 19, e.time) > 0;
            entries.push_back(std::move(e));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const MaildirEntry& a, const MaildirEntry& b) {
        if (a.timed != b.timed) return a.timed;
        if (a.time != b.time) return a.time < b.time;
        if (a.name != b.name) return a.name < b.name;
        return a.path < b.path;
    });
    for (const MaildirEntry& e : entries) files.push_back(e.path);
    return isMaildir;
}

std::string ReadMessageFilesAsInBox(QuendalState& state, const std::vector<std::string>& inBoxes) {
    const Preferences prefs = TerminatedTexts(state.prefs);
    std::vector<std::string> given = inBoxes;
    if (given.empty()) given.emplace_back(prefs.inBoxPath);
    if (given.size() > 1) {
        for (const std::string& path : given) {
            if (!IsEmlFile(path)) {
                return "--in-box may be given more than once only for .eml files (\"" + path +
                       "\" is not one)";
            }
        }
    }

    const bool maildir = given.size() == 1 && IsDirectory(given[0].c_str());
    std::vector<std::string> files;
    if (maildir) {
        MaildirMessages(given[0], files);
    } else if (IsEmlFile(given[0])) {
        files = given;
    } else {
        return std::string();  // an mbox file: the scan's own load
    }
    // Creating the PGN file over a message file would lose that mail.
    for (const std::string& file : files) {
        if (SameFile(file.c_str(), prefs.pgnPath)) {
            return std::string("the PGN file \"") + prefs.pgnPath + "\" is one of the in-box's message files";
        }
    }

    CopyField(state.prefs.inBoxPath, given[0].c_str());
    if (maildir) {
        state.loadInBox = [](const char* path, uint32_t reserve, LoadedFile& out) {
            std::vector<std::string> messages;
            if (!MaildirMessages(path, messages)) {
                out = LoadedFile{};
                return LoadStatus::CANT_OPEN;
            }
            return LoadMessageFiles(messages, true, reserve, out);
        };
    } else {
        state.loadInBox = [files](const char*, uint32_t reserve, LoadedFile& out) {
            return LoadMessageFiles(files, false, reserve, out);
        };
    }
    return std::string();
}
