/*
 * Gives each wheel status its fixed text; a value outside the enumeration also comes out as
 * "searching", never null.
 */
#include "state/wheel_report.hpp"

namespace ffb {

const char* wheel_status_name(WheelStatus status) {
    switch (status) {
        case WheelStatus::in_use:
            return "in_use";
        case WheelStatus::lost:
            return "lost";
        case WheelStatus::waiting:
            return "waiting";
        case WheelStatus::searching:
            break;
    }
    return "searching";
}

}  // namespace ffb
