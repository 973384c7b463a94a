// The port list read from a registry key made for the test (under HKEY_CURRENT_USER), so
// that the machine's real ports play no part. Windows enumerates values in the order they
// were made, Wine by name: the values are named so that both orders are the same, and
// differ from the order of the port names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/port_list.h"
#include "serial/port_list_win32.h"

namespace zov {
namespace {

using TList = std::vector<std::string>;

// One registry value for MakeKey to write. Data is used for the string types only; a REG_DWORD
// gets a fixed number instead.
struct TValue {
    std::string Name;
    DWORD Type;
    std::string Data;
};

class PortListKey : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's keys.
        // The delete clears what an earlier run with the same id may have left, and fails
        // harmlessly when there is nothing.
        SubKey = "Software\\zovprog-tests\\serialcomm-" + std::to_string(::GetCurrentProcessId());
        ::RegDeleteTreeA(HKEY_CURRENT_USER, SubKey.c_str());
    }
    void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, SubKey.c_str()); }

    void MakeKey(const std::vector<TValue>& Values) {
        HKEY Key = nullptr;
        ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, SubKey.c_str(), 0, nullptr, 0, KEY_WRITE,
                                    nullptr, &Key, nullptr),
                  ERROR_SUCCESS);
        for (const auto& Value : Values) {
            DWORD Number = 7;
            const BYTE* Data = reinterpret_cast<const BYTE*>(Value.Data.c_str());
            // The stored size counts the terminating null: "COM3" takes 5 bytes and an empty
            // string takes 1.
            DWORD Size = static_cast<DWORD>(Value.Data.size() + 1);
            if (Value.Type == REG_DWORD) {
                Data = reinterpret_cast<const BYTE*>(&Number);
                Size = sizeof Number;
            }
            ASSERT_EQ(::RegSetValueExA(Key, Value.Name.c_str(), 0, Value.Type, Data, Size),
                      ERROR_SUCCESS);
        }
        ::RegCloseKey(Key);
    }

    // Before starts with an entry that no key holds, so a listing that appends to the vector or
    // leaves it untouched shows up in the result. It also expects that no value is complained
    // about.
    TList List(TList Before = {"stale"}) {
        EXPECT_EQ(ListSerialPortsFromKey(Before, HKEY_CURRENT_USER, SubKey), TList{});
        return Before;
    }

    std::string SubKey;
};

TEST_F(PortListKey, PortNamesComeSortedByNameAndReplaceWhatWasThere) {
    MakeKey({{"\\Device\\Serial0", REG_SZ, "COM3"},
             {"\\Device\\Serial1", REG_SZ, "COM10"},
             {"\\Device\\Serial2", REG_SZ, "COM1"},
             {"\\Device\\Serial3", REG_SZ, "COM2"}});
    // The order goes by port number: as plain text, COM10 would come before COM2.
    EXPECT_EQ(List(), (TList{"COM1", "COM2", "COM3", "COM10"}));
}

TEST_F(PortListKey, ExpandableStringsAndEmptyDataAreNames) {
    MakeKey({{"\\Device\\Serial0", REG_EXPAND_SZ, "COM12"}, {"\\Device\\Serial1", REG_SZ, ""}});
    // The empty string comes back as a name of its own, sorted ahead of COM12, and is not dropped.
    EXPECT_EQ(List(), (TList{"", "COM12"}));
}

TEST_F(PortListKey, NoKeyOrNoValuesGiveAnEmptyList) {
    // SetUp has deleted the key, so this call meets none at all, while the one after MakeKey meets
    // a key without values. Both must clear the stale entry without a message.
    EXPECT_EQ(List(), TList{});
    MakeKey({});
    EXPECT_EQ(List(), TList{});
}

TEST_F(PortListKey, AValueThatIsNoStringIsNamedAndTheOtherPortsAreListed) {
    MakeKey({{"\\Device\\Serial0", REG_SZ, "COM5"},
             {"\\Device\\Serial1", REG_DWORD, ""},
             {"\\Device\\Serial2", REG_SZ, "COM6"}});
    TList Ports{"stale"};
    // Called directly, because List expects that there are no messages.
    EXPECT_EQ(ListSerialPortsFromKey(Ports, HKEY_CURRENT_USER, SubKey),
              TList{"Invalid data type for '\\Device\\Serial1'"});
    EXPECT_EQ(Ports, (TList{"COM5", "COM6"}));
}

TEST(PortListMachine, TheMachinesListHoldsOnlyPortNames) {
    TList Ports{"stale"};
    ListSerialPorts(Ports);
    for (const auto& Name : Ports) {
        EXPECT_NE(Name, "stale");
        // Searching backwards from position 0 can match only at the start, so this catches a
        // value's name listed in place of its data.
        EXPECT_EQ(Name.rfind("\\Device\\", 0), std::string::npos) << Name;
    }
}

}  // namespace
}  // namespace zov
