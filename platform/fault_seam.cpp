// The failure seam of the file services.
#include "platform/fault_seam.h"

#include <memory>
#include <mutex>

namespace {

std::mutex hookLock;
std::shared_ptr<const FaultHook> currentHook;  // null: no hook

}  // namespace

void SetFaultHook(FaultHook hook) {
    std::shared_ptr<const FaultHook> next;
    // An empty function leaves next null, so InjectedFault never calls an empty std::function,
    // which would throw.
    if (hook) next = std::make_shared<const FaultHook>(std::move(hook));
    std::lock_guard<std::mutex> held(hookLock);
    currentHook = std::move(next);
}

FileFault InjectedFault(FileService service, const char* path, size_t count) {
    std::shared_ptr<const FaultHook> hook;
    {
        // The lock covers only the copy, which keeps the hook alive if SetFaultHook replaces it
        // during the call below; calls can thus overlap.
        std::lock_guard<std::mutex> held(hookLock);
        hook = currentHook;
    }
    if (!hook) return FileFault{};
    return (*hook)(FileCall{service, path != nullptr ? path : "", count});
}
