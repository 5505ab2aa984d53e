// Bad handles and null pointers, for every function of the export list. The arguments are made from each
// function's signature, so a new export is covered as soon as it is listed.
#include <functional>
#include <map>
#include <set>

#include "tests/api/api_fixture.h"

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vyrdax::test {
namespace {

// What the arguments of one call are made from. Every number is 1, and every pointer leads to memory of its
// own that reads as the number 1, as a short text, and as a record that begins so.
class Arguments {
public:
    explicit Arguments(DaxHandle handle, std::optional<size_t> null_at = {})
        : handle_(handle), null_at_(null_at) {}

    template <typename T>
    T Make(size_t position) {
        if constexpr (!std::is_pointer_v<T>) {
            return std::is_same_v<T, DaxHandle> && position == 0 ? static_cast<T>(handle_) : T{1};
        } else if constexpr (std::is_function_v<std::remove_pointer_t<T>>) {
            return nullptr;
        } else {
            if (position == null_at_) return nullptr;
            return reinterpret_cast<T>(memory_.emplace(position, Fresh()).first->second.data());
        }
    }

    // The first word behind each pointer through which something was written.
    std::vector<uint64_t> Written() const {
        std::vector<uint64_t> words;
        for (const auto& [position, memory] : memory_) {
            if (memory != Fresh()) words.push_back(memory.front());
        }
        return words;
    }

private:
    static std::vector<uint64_t> Fresh() {
        std::vector<uint64_t> memory(1024);
        memory.front() = 1;
        return memory;
    }

    DaxHandle handle_;
    std::optional<size_t> null_at_;
    std::map<size_t, std::vector<uint64_t>> memory_;
};

struct Export {
    template <typename Result, typename... Parameters>
    Export(std::string_view export_name, Result (*function)(Parameters...))
        : name(export_name),
          takes_handle(std::is_same_v<std::tuple_element_t<0, std::tuple<Parameters..., void*>>, DaxHandle>),
          is_data_pointer{
              (std::is_pointer_v<Parameters> && !std::is_function_v<std::remove_pointer_t<Parameters>>)...} {
        call = [function](Arguments& arguments) {
            return [&]<size_t... kPosition>(std::index_sequence<kPosition...>) -> double {
                if constexpr (std::is_void_v<Result>) {
                    function(arguments.Make<Parameters>(kPosition)...);
                    return 0;
                } else {
                    return function(arguments.Make<Parameters>(kPosition)...);
                }
            }(std::index_sequence_for<Parameters...>());
        };
    }

    double Failure() const { return name.ends_with("etDeviceParameters") ? -1 : 0; }

    std::string_view name;
    bool takes_handle;
    std::vector<bool> is_data_pointer;
    std::function<double(Arguments&)> call;
};

std::vector<Export> AllExports() {
    return {
#define EXPORT(function) {#function, function},
#include "tests/every_export.inc"
#undef EXPORT
    };
}

using EveryExport = ApiTest;

TEST_F(EveryExport, FailsForAHandleThatNamesNothingAndWritesNothing) {
    const DaxHandle freed = Open();
    vyrdaxFreeObject(freed);
    const DaxHandle live = Open();

    size_t called = 0;
    for (const Export& function : AllExports()) {
        if (!function.takes_handle) continue;
        for (const DaxHandle handle : {DaxHandle{0}, DaxHandle{0xDEADBEEF}, live + 1, freed}) {
            if (handle == 0 && function.name == "vyrdaxSetContext") continue;  // which clears the context
            SCOPED_TRACE(testing::Message() << function.name << " with " << handle);
            Arguments arguments(handle);
            // A receive loop that stops on -1 must end once its handle is freed.
            const bool wait_on_freed =
                handle == freed && function.name == "vyrdaxWaitForRxMessagesWithTimeOut";
            EXPECT_EQ(function.call(arguments), wait_on_freed ? -1 : function.Failure());

            std::vector<uint64_t> expected;
            if (function.name == "vyrdaxGetPhyFwVersion" || function.name == "vyrdaxFlashPhyFirmware") {
                expected = {DAX_PHY_INVALID_HANDLE};
            }
            EXPECT_EQ(arguments.Written(), expected);
        }
        ++called;
    }
    EXPECT_GT(called, 140u);
    EXPECT_EQ(vyrdaxValidateHObject(live), 1);
}

TEST_F(EveryExport, FailsForANullPointerThatIsRequiredAndWritesNothing) {
    // By position, from 0. Null is a good argument for these, so the call would really be carried out.
    const std::map<std::string_view, std::set<size_t>> optional = {
        {"vyrdaxClosePort", {1}},
        {"vyrdaxFindDaxDevicesEx", {3}},
        {"vyrdaxFindDaxDevicesNewStyle", {0}},
        {"vyrdaxFindDevices", {2, 4}},
        {"vyrdaxGetDLLFirmwareInfoEx", {2}},
        {"vyrdaxGetDLLVersionEx", {0, 1}},
        {"vyrdaxSetBootloaderPromptCallback", {0}},
        {"vyrdaxSetBootloaderPromptEnable", {0}},
        {"vyrdaxSetDeviceParameters", {2}},
        {"vyrdaxTxMessagesEx", {4}},
        {"vyrdaxUartRead", {5}},
        {"vyrdaxUartWrite", {5}},
    };
    const DaxHandle handle = Open();

    for (const Export& function : AllExports()) {
        for (size_t position = 0; position < function.is_data_pointer.size(); ++position) {
            if (!function.is_data_pointer[position]) continue;
            if (optional.contains(function.name) && optional.at(function.name).contains(position)) continue;
            Arguments arguments(handle, position);
            SCOPED_TRACE(testing::Message() << function.name << ", argument " << position);
            EXPECT_EQ(function.call(arguments), function.Failure());
            std::vector<uint64_t> written = arguments.Written();
            // An open sets the host's handle variable to 0 all the same, and a find its count.
            if (function.name.starts_with("vyrdaxOpen") || function.name.starts_with("vyrdaxFind")) {
                std::erase(written, 0);
            }
            EXPECT_THAT(written, testing::IsEmpty());
        }
    }
}

TEST_F(EveryExport, RetiredOnesAnswerTheirConstant) {
    EXPECT_EQ(vyrdaxClearApp() + vyrdaxInitTxRxAppEx() + vyrdaxSetPerformanceParameters(), 3);
    EXPECT_EQ(FlashDevice() | vyrdaxOrdinal249() | vyrdaxScriptReadTxMessage(Open()), 0);
}

}  // namespace
}  // namespace vyrdax::test
