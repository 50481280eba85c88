#include <winsock2.h>

#include "dashboard/listener_options.hpp"

namespace ffb {

// Windows binds past TIME_WAIT without help, and there SO_REUSEADDR would let another program
// take the port over; exclusive use keeps it ours.
void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor,
                          boost::system::error_code& error) {
    using exclusive_address_use =
        boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
    acceptor.set_option(exclusive_address_use(true), error);
}

}  // namespace ffb
