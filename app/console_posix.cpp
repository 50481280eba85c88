#include "app/console.hpp"

namespace ffb {

void answer_on_parent_console() {}

}  // namespace ffb
