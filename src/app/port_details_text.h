// The line that zovflash --list-ports prints for a port.
#pragma once

#include <cstddef>
#include <string>

#include "serial/port_details.h"

namespace zov {

// The port's name, whether another process holds it, then whatever the system knows:
// /dev/ttyUSB0  in use by minicom (pid 4242)  USB 0403:6001  manufacturer "FTDI"  product "FT232R"
//   serial "A6008isP"  /dev/serial/by-id/usb-FTDI_FT232R_A6008isP-if00-port0
// (on one line). Fields the system lacks are left out, the holders too where the system
// cannot say who they are.
std::string PortDetailsLine(const TPortDetails& Port);

// Where a narrow port box should end its view of Name so that the part telling one port
// from another shows: a by-id name ends alike for every adapter ("-if00-port0"), and
// its serial number stands just before that. Name's length for any other name.
std::size_t DistinguishingEnd(const std::string& Name);

}  // namespace zov
