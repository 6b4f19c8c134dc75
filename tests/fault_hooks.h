// Hooks of the failure seam (platform/fault_seam.h) for the tests.
#pragma once

#include <string>
#include <utility>

#include "platform/fault_seam.h"

// The hook of the failure seam for the life of the object.
class ScopedFaultHook {
public:
    explicit ScopedFaultHook(FaultHook hook) { SetFaultHook(std::move(hook)); }
    ~ScopedFaultHook() { SetFaultHook(nullptr); }
    ScopedFaultHook(const ScopedFaultHook&) = delete;
    ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;
};

// Every call of service on the file at path fails (with nothing written), as
// when the system refuses to open a file the user may not read or write, or
// another scan holds its lock.
inline FaultHook Refused(FileService service, const std::string& path) {
    return [=](const FileCall& call) {
        FileFault fault;
        fault.fail = call.service == service && path == call.path;
        return fault;
    };
}
