// The close request, its wait and the count of waits are the same for every system's link,
// a TLinkBase; the system's link header is the one that CMake names for the build.
#include ZOV_PORT_LINK_HEADER

namespace zov {

void RequestClose(TPortLink& Link) {
    Link.RequestClose();
}

bool IsClosed(const TPortLink& Link) {
    return Link.Closed();
}

bool WaitPortClosed(const TPortLink& Link, std::chrono::milliseconds Limit) {
    return Link.WaitClosed(Limit);
}

int WaitsUnderWay(const TPortLink& Link) {
    return Link.Waiting();
}

}  // namespace zov
