#include "api/text/text_api.h"

#include <future>
#include <map>

#include "api/text/user_update_dialog.h"
#include "sim/bootloader/flash.h"
#include "tests/api/update_fixture.h"

namespace vyrdax::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;

const std::string kBinaryRequest = "\xAA\x07\x00\x01\x00\x12"s;

// Answers in pieces, which are marked with '|'. Requests without an answer of their own get "ok".
struct TextDevice : sim::Personality {
    void Receive(const sim::Peer& from, ByteView bytes) override {
        line += AsText(bytes);
        if (!line.ends_with('\r') && line != kBinaryRequest) return;
        const std::string request = requests.emplace_back(std::exchange(line, {}));
        if (request == "ne(0).enterbl\r") from.device->SetPersonality(nullptr);
        SendPieces(from, answers.try_emplace(request, "o|k\r\n").first->second);
    }

    static void SendPieces(const sim::Peer& to, const std::string& text) {
        const size_t end = text.find('|');
        if (!text.empty()) to.Send(AsBytes(text.substr(0, end)));
        if (end != text.npos)
            to.device->After(3ms, [to, rest = text.substr(end + 1)] { SendPieces(to, rest); });
    }

    std::map<std::string, std::string> answers;
    std::vector<std::string> requests;
    std::string line;
};

class TextApiTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        clock.SetShortestTimeout(5s);
        device.SetPersonality(text_);
        DaxDevice record = RecordOf(device);
        ASSERT_TRUE(object.OpenDaxDeviceEx(record, {}));
    }

    void Answer(const std::string& request, const std::string& answer) {
        const sim::Device::Guard guard(device);
        text_->answers[request] = answer;
    }
    std::vector<std::string> TakeRequests() {
        const sim::Device::Guard guard(device);
        return std::exchange(text_->requests, {});
    }

    sim::Device& device = AddOutOfDate("Pellmark4_4");
    CDaxBaseTextAPI object;
    DaxFirmwareInfo info{};
    const std::shared_ptr<TextDevice> text_ = std::make_shared<TextDevice>();
};

TEST_F(TextApiTest, EachOperationIsOneLine) {
    EXPECT_TRUE(object.ScriptStart(2) && object.ScriptStop() && object.ScriptClear(0xFFFFFFFF) &&
                object.ScriptStartFBlock(7) && object.ScriptStopFBlock(8) &&
                object.ScriptWriteAppSignal(4, -2.7) && object.ScriptLoad(AsBytes("abcd"), 3) &&
                object.ScriptLoad(AsBytes("abc"), 10));
    EXPECT_THAT(TakeRequests(), ElementsAre("ne(0).startbk 2\r", "ne(0).stopbk\r", "ne(0).clearbk -1\r",
                                            "fb(7).start\r", "fb(8).stop\r", "as(4).value -2\r",
                                            "ne(0).downloadbk 3YWJjZA==\r", "ne(0).downloadbk BYWJj\r"));

    EXPECT_FALSE(object.ScriptLoad(Bytes(16'384), 0) || object.ScriptLoad({}, 213) ||
                 object.ScriptWriteAppSignal(0, 3e9) || object.ScriptWriteAppSignal(0, std::nan("")));
    EXPECT_TRUE(object.ScriptLoad(Bytes(16'383), 0));
    EXPECT_THAT(TakeRequests(), ElementsAre("ne(0).downloadbk 0" + std::string(21'844, 'A') + '\r'));
}

TEST_F(TextApiTest, AReplyIsJoinedFromItsPiecesAndNeverAnswersTheNextCommand) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"ok val|ue 12|34.5|\r|\n", 1234.5},
        {"\n|ok value -1e3x\r\n", -1000},
        {"ok value 7" + std::string(90, ' ') + "ok value 8\r\n", 7},
        {"error|\r\n", std::nullopt},
        {"ok value 5\0"s + "6\r\n", 5},
        {"ok value\r\n5\r\n", 0},
        {"ok\r", 0}};
    for (const auto& [answer, value] : cases) {
        Answer("as(1).value?\r", answer);
        EXPECT_EQ(object.ScriptReadAppSignal(1), value) << answer;
    }

    clock.SetPatience(1s);
    Answer("as(1).value?\r", "ok value 9");
    EXPECT_EQ(object.ScriptReadAppSignal(1), 9);
    clock.SetPatience(20ms);
    device.SetSilent(true);
    EXPECT_FALSE(object.ScriptStop());
}

TEST_F(TextApiTest, ThreadsGetTheirOwnReplies) {
    Answer("as(1).value?\r", "ok value| 1\r\n");
    Answer("as(2).value?\r", "ok value| 2\r\n");
    const auto ask = [&](uint32_t index) {
        for (int i = 0; i < 10; ++i) EXPECT_EQ(object.ScriptReadAppSignal(index), index);
    };
    const auto other = std::async(std::launch::async, ask, 1);
    ask(2);
}

TEST_F(TextApiTest, VersionsComeAsTextOrElseInBinary) {
    const auto versions = [&] {
        return std::vector<int>{static_cast<int>(info.kind), info.applicationMajor, info.applicationMinor,
                                info.bootloaderMajor,        info.bootloaderMinor,  info.extraMinor};
    };
    Answer("ne(0).appversion?\r", "ok appversion 1.|20\r\n");
    Answer("ne(0).blversion?\r", "ok blversion 3.255\r\n");
    EXPECT_TRUE(object.GetHWFirmwareInfo(info));
    EXPECT_THAT(versions(), ElementsAre(3, 1, 20, 3, 255, 0));
    // A version is two decimal numbers of a byte each, and nothing else.
    for (const char* text : {"1.2.3", "3.260", "3.", "3.-1", "3. 1", "3.1x"}) {
        Answer("ne(0).blversion?\r", "ok blversion "s + text + "\r\n");
        EXPECT_FALSE(object.GetHWFirmwareInfo(info)) << text;
        EXPECT_THAT(versions(), ElementsAre(0, 1, 20, 0, 0, 0));
    }

    Answer("ne(0).appversion?\r", "?\r");
    const std::string start = "\xAA\x77\x18\x00\x01\x02|\x0D\x0A\x05\x06"s + std::string(15, '\5');
    Answer(kBinaryRequest, start + "|\5");
    EXPECT_TRUE(object.GetHWFirmwareInfo(info));
    EXPECT_THAT(versions(), ElementsAre(3, 13, 10, 1, 2, 6));
    clock.SetPatience(200ms);
    for (const std::string& answer : {start + '\4', start}) {
        Answer(kBinaryRequest, answer);
        EXPECT_FALSE(object.GetHWFirmwareInfo(info));
    }
}

TEST_F(TextApiTest, AClosedObjectDoesNothing) {
    int32_t errors = 5;
    EXPECT_FALSE(object.ClosePort(errors));
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(Eventually([&] { return device.LinkCount() == 0; }));
    EXPECT_FALSE(object.ScriptStop() || object.GetHWFirmwareInfo(info) || object.ForceFirmwareUpdate());
    EXPECT_EQ(object.GetDeviceTypeCode(), DeviceType::Pellmark4_4);

    DaxDevice record = RecordOf(device);
    device.Vanish();
    EXPECT_FALSE(object.OpenDaxDeviceEx(record, {}));
    record.deviceType = 0;
    EXPECT_FALSE(object.OpenDaxDeviceEx(record, {}));
}

TEST_F(TextApiTest, AnUpdateFlashesTheFirstChipAndReopens) {
    clock.SetShortestTimeout(0s);
    EXPECT_TRUE(object.ForceFirmwareUpdate());
    EXPECT_THAT(TakeRequests(), ElementsAre("ne(0).enterbl\r"));
    EXPECT_TRUE(device.Get<sim::Flash>()->Content(chip::kPelk44Mchip) ==
                sim::DevelopmentContent(chip::kPelk44Mchip));
    EXPECT_THAT(progress.percentages, testing::Contains(100));

    device.SetPersonality(std::make_shared<TextDevice>());
    EXPECT_TRUE(object.ScriptStop());
}

// A forced update of the object from a callback of an update, its own or one of another device's: it fails at
// once and neither asks the device into its bootloader nor flashes it beside the update that called it.
TEST_F(TextApiTest, AForcedUpdateFromACallbackOfAnUpdateFailsAtOnceAndTouchesNothing) {
    clock.SetShortestTimeout(0s);
    sim::Device& other = AddOutOfDate("Talmo3");
    const DaxHandle handle = OpenWithoutUpdate(other);
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own update" : "another device's update");
        const size_t erased_before = device.Get<sim::Flash>()->EraseCount(chip::kPelk44Mchip);
        bool called = false;
        std::optional<bool> nested;
        OnProgress([&] {
            if (!std::exchange(called, true)) nested = object.ForceFirmwareUpdate();
        });
        EXPECT_TRUE(own ? object.ForceFirmwareUpdate() : vyrdaxForceFirmwareUpdate(handle) == 1);
        EXPECT_EQ(nested, false);
        EXPECT_EQ(device.Get<sim::Flash>()->EraseCount(chip::kPelk44Mchip), erased_before + (own ? 1 : 0));
        EXPECT_EQ(TakeRequests(),
                  own ? std::vector<std::string>{"ne(0).enterbl\r"} : std::vector<std::string>{});
        device.SetPersonality(text_);
        EXPECT_TRUE(object.ScriptStop());
        TakeRequests();
    }
}

TEST(UserUpdateDialog, ANewTextStartsAtZero) {
    static std::vector<int32_t> shown;
    shown.clear();
    for (CUserUpdateDialogBox dialog :
         {CUserUpdateDialogBox([](const DaxChar16*, int32_t percent) { shown.push_back(percent); }),
          CUserUpdateDialogBox(nullptr)}) {
        EXPECT_TRUE(dialog.SetText("a") && dialog.SetProgress(40) && dialog.SetText("a") &&
                    dialog.SetText("b"));
    }
    EXPECT_THAT(shown, ElementsAre(0, 40, 40, 0));
}

}  // namespace
}  // namespace vyrdax::test
