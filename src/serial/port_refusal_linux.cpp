#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "serial/port_refusal.h"

namespace zov {

namespace {

std::string ProgramName(const std::string& Pid) {
    std::ifstream comm("/proc/" + Pid + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "?" : name;
}

// The pseudo-terminal index that a /dev/ptmx descriptor controls, or -1.
long ControlledTerminal(const std::string& Pid, const std::string& Fd) {
    std::ifstream info("/proc/" + Pid + "/fdinfo/" + Fd);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0) {
            return std::strtol(line.c_str() + 10, nullptr, 10);
        }
    }
    return -1;
}

// N of "/dev/pts/N", or -1 for any other device.
long TerminalIndex(const std::string& Path) {
    char resolved[PATH_MAX];
    if (::realpath(Path.c_str(), resolved) == nullptr) {
        return -1;
    }
    const std::string_view name(resolved);
    constexpr std::string_view kPts = "/dev/pts/";
    if (name.rfind(kPts, 0) != 0) {
        return -1;
    }
    char* end = nullptr;
    const long index = std::strtol(resolved + kPts.size(), &end, 10);
    return *end == '\0' ? index : -1;
}

// Programs holding a whole-file lock on the device node. /proc/locks shows every user's
// locks, where another user's open files are hidden: so a port held by our programs is
// named whoever runs them.
std::vector<TPortUser> LockHolders(const struct stat& Device) {
    std::vector<TPortUser> holders;
    char node[64];
    std::snprintf(node, sizeof node, "%02x:%02x:%llu", major(Device.st_dev), minor(Device.st_dev),
                  static_cast<unsigned long long>(Device.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, pid, where;
        if (fields >> id >> kind >> mode >> access >> pid >> where && kind == "FLOCK" &&
            where == node) {
            holders.push_back({std::atoi(pid.c_str()), ProgramName(pid)});
        }
    }
    return holders;
}

std::string Listed(const std::vector<TPortUser>& Users) {
    std::string text;
    for (const TPortUser& user : Users) {
        text += (text.empty() ? "" : ", ") + user.Name + " (pid " + std::to_string(user.Pid) + ")";
    }
    return text;
}

// The name of the user this process runs as, for a command to copy.
std::string UserName() {
    if (const passwd* user = ::getpwuid(::geteuid())) {
        return user->pw_name;
    }
    return std::to_string(::geteuid());
}

// Joining a group helps only where the group may read and write the device, and no
// user joins root's group to that end.
std::string AccessAdvice(const std::string& Path) {
    struct stat device {};
    if (::stat(Path.c_str(), &device) != 0) {
        return "no permission to open " + Path;
    }
    const group* owningGroup = ::getgrgid(device.st_gid);
    const std::string groupName =
        owningGroup != nullptr ? owningGroup->gr_name : std::to_string(device.st_gid);
    const passwd* owner = ::getpwuid(device.st_uid);
    const std::string ownerName = owner != nullptr ? owner->pw_name : std::to_string(device.st_uid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(device.st_mode & 07777));
    const bool groupMayUse = (device.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupMayUse && device.st_gid != 0) {
        return "no permission to open " + Path + " (group " + groupName +
               "): add the user to that group (serial ports belong to the group dialout on "
               "Debian and Ubuntu): sudo usermod -aG " +
               groupName + " " + UserName() +
               ", then log in again for the new group to take effect";
    }
    return "no permission to open " + Path + ": it belongs to " + ownerName + " (group " +
           groupName + ", mode " + mode +
           "), so joining a group does not help; run the program as " + ownerName +
           ", or have the port given to the group dialout (a udev rule, "
           "GROUP=\"dialout\", MODE=\"0660\")";
}

}  // namespace

std::optional<TSerialError> SharedPortRefusal(const std::string& Path) {
    const std::vector<TPortUser> users = FindPortUsers(Path, nullptr);
    if (users.empty()) {
        return std::nullopt;
    }
    return TSerialError{TSerialErrorCode::Busy,
                        Path + " is in use by " + Listed(users) +
                            ", which opened it without taking it for itself: close that "
                            "program first, as frames of two programs would mix on the line"};
}

std::vector<TPortUser> FindPortUsers(const std::string& Path, std::vector<TPortUser>* OtherEnds) {
    std::vector<TPortUser> users;
    struct stat device {};
    if (::stat(Path.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return users;
    }
    const long terminal = TerminalIndex(Path);
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return users;
    }
    while (const dirent* process = ::readdir(proc)) {
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
            continue;
        }
        const std::string fds = "/proc/" + pid + "/fd";
        DIR* dir = ::opendir(fds.c_str());
        if (dir == nullptr) {
            continue;  // gone, or another user's: the system does not show it
        }
        bool uses = false;
        bool otherEnd = false;
        while (const dirent* fd = ::readdir(dir)) {
            struct stat file {};
            const std::string link = fds + "/" + fd->d_name;
            if (fd->d_name[0] == '.' || ::stat(link.c_str(), &file) != 0 ||
                !S_ISCHR(file.st_mode)) {
                continue;
            }
            if (file.st_rdev == device.st_rdev) {
                uses = true;
            } else if (terminal >= 0 && ControlledTerminal(pid, fd->d_name) == terminal) {
                otherEnd = true;
            }
        }
        ::closedir(dir);
        const TPortUser user{std::atoi(pid.c_str()), ProgramName(pid)};
        if (otherEnd) {
            // A simulator may also keep the terminal side open: that is no use of the port.
            if (OtherEnds != nullptr) {
                OtherEnds->push_back(user);
            }
        } else if (uses) {
            users.push_back(user);
        }
    }
    ::closedir(proc);
    for (const TPortUser& holder : LockHolders(device)) {
        const bool known = std::any_of(users.begin(), users.end(),
                                       [&](const TPortUser& U) { return U.Pid == holder.Pid; });
        if (!known && holder.Pid != ::getpid()) {
            users.push_back(holder);
        }
    }
    return users;
}

TSerialError ExplainPortRefusal(const TSerialError& Error, const std::string& Path, bool FromLock) {
    TSerialError explained = Error;
    if (Error.Code == TSerialErrorCode::Busy) {
        std::vector<TPortUser> otherEnds;
        const std::vector<TPortUser> users = FindPortUsers(Path, &otherEnds);
        if (!users.empty()) {
            explained.Text = Path + " is in use by " + Listed(users);
        } else if (FromLock) {
            explained.Text = Path + " is in use by another program";
        } else if (TerminalIndex(Path) < 0) {
            // A device's mark goes with its last close: someone holds it, out of this
            // user's sight (the system shows a user only the open files of their own).
            explained.Text = Path +
                             " is marked for exclusive use by a program of another user, which "
                             "this user cannot see: ask them to close it (sudo fuser -v " +
                             Path + " names it)";
        } else {
            // A pseudo-terminal keeps the mark while its other end stays open: a program of
            // another user may still hold it, or a killed one left it.
            explained.Code = TSerialErrorCode::ExclusiveLeftOver;
            explained.Text = Path +
                             " is marked for exclusive use, but no program holds it that this "
                             "user can see: a program of another user may hold it, or a program "
                             "that was killed left the mark, which a pseudo-terminal keeps while "
                             "its other end stays open";
            if (!otherEnds.empty()) {
                explained.Text +=
                    "; its other end is held by " + Listed(otherEnds) + ", whose restart clears it";
            }
        }
    } else if (Error.Code == TSerialErrorCode::AccessDenied) {
        explained.Text = AccessAdvice(Path);
    }
    return explained;
}

}  // namespace zov
