#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace ffb {

// Socket options for the listening socket, set between open and bind: a restart must be able
// to bind while the last run's closed connections linger, and no other program may share the
// port.
void set_listener_options(boost::asio::ip::tcp::acceptor& acceptor,
                          boost::system::error_code& error);

}  // namespace ffb
