#include "dashboard/listener_options.hpp"

namespace ffb {

// On Linux SO_REUSEADDR only lets a new listener bind past connections in TIME_WAIT; it never
// lets two listeners share the port.
void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor,
                          boost::system::error_code& error) {
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
}

}  // namespace ffb
