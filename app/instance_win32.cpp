#include <windows.h>

#include "app/single_instance.hpp"
#include "host/utf16_win32.hpp"

namespace ffb {

bool acquire_instance_mutex() {
    // Never closed: the mutex lives as long as the process and goes with it. The name is
    // passed as it stands, without a Global\ or Local\ prefix.
    CreateMutexW(nullptr, FALSE, utf16_from_utf8(APP_MUTEX_NAME).c_str());
    return GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace ffb
