// The update of a Tovel: the way into the bootloaders, the chips in their order, and the way back out.
#include <exception>
#include <vector>

#include "bootloaders/applications/steps.h"
#include "bootloaders/quarrin/quarrin_bootloader.h"

namespace vyrdax {
namespace {

using namespace chip;

// What becomes of a CBootloaderException of a step's connect.
enum class OnSilence { Fail, TellSinkAndFail, PassOn };

// Connects to a chip and writes it.
struct FlashRow {
    bool selected;
    ChipId chip_id;
    std::string_view title;
    OnSilence on_silence = OnSilence::Fail;
    // Where these are given, the connect is reported by itself.
    std::string_view entering = {};
    std::string_view entered = {};
    std::string_view not_entered = {};
};

// Connects to a chip and starts its application.
struct RunRow {
    ChipId chip_id;
    std::string_view before_connect;
    std::string_view before_run;
    std::string_view outcome;
};

struct ControlWord {
    uint16_t value;
    Milliseconds pause;
};

constexpr ControlWord kTovelControlWords[] = {{1, 10ms}, {0, 400ms}, {2, 100ms}};
constexpr uint16_t kQuarrinControlWord = 4;

}  // namespace

class CQuarrinApplicationBootloader::UpdateSequence {
public:
    UpdateSequence(CQuarrinApplicationBootloader& owner, const ChipUpdateMap& needed,
                   FlashStatusCallback status)
        : owner_(owner),
          needed_(needed),
          status_(status, owner.device_.GetDescription() + ":"),
          hid_(owner.IsQuarrin() ? kQuarrinHid : kTovelHid),
          has_slot_a_(needed.contains(kZolvSlot1Mchip)),
          has_slot_b_(needed.contains(kZolvSlot2Mchip) && owner.IsQuarrin()) {}

    bool Run() {
        AddChips();
        Attempt([&] { ok_ = Update(); });
        Close();
        if (first_exception_) std::rethrow_exception(first_exception_);
        return ok_;
    }

private:
    bool IsSelected(ChipId chip_id) const { return IsChipNeeded(needed_, chip_id); }
    // True for the core when it is selected and its image is of this kind.
    bool IsCoreSelected(bool as_bit_image) const {
        return IsSelected(owner_.fpgas_.CoreChip()) && owner_.fpgas_.IsCoreBitImage() == as_bit_image;
    }

    void AddChips() const {
        std::vector<ChipId> chips = {hid_, kZolvZchip, kSprettFchip};
        if (has_slot_a_) chips.insert(chips.end(), {kZolvSlot1Mchip, kZolvSlot1Zchip});
        if (has_slot_b_) chips.insert(chips.end(), {kZolvSlot2Mchip, kZolvSlot2Zchip});
        for (const ChipId chip_id : chips) owner_.AddChip(chip_id);
    }

    // An exception fails the update, but is kept until the steps after this one have had their turn.
    template <typename Step>
    void Attempt(Step&& step) {
        try {
            step();
        } catch (const std::exception&) {
            if (!first_exception_) first_exception_ = std::current_exception();
            ok_ = false;
        }
        // All channels share one port, which only one of them can have open.
        owner_.Disconnect();
        owner_.device_.SetChannel(kMainChannel);
    }

    // The update steps.

    bool Update() {
        status_("Running upgrade Core...");
        if (!owner_.fpgas_.LoadCoreLoader() || !EnterBootloaders() || !EnableHidBootloader()) return false;

        if (IsCoreSelected(/*as_bit_image=*/false)) {
            const bool flashed = owner_.fpgas_.FlashCore();
            status_("Flashing FPGA binary file.", flashed);
            if (!flashed) return false;
        }
        return std::ranges::all_of(FlashRows(), [&](const FlashRow& row) { return FlashChip(row); });
    }

    std::vector<FlashRow> FlashRows() const {
        const bool is_sprett = !needed_.contains(kZolvMchip) && needed_.contains(kSprettZchip);
        return {
            {IsSelected(hid_), hid_, "Flashing HID PIC", OnSilence::TellSinkAndFail,
             "Entering HID bootloader", "Entered HID bootloader (0)", "Failed to enter HID bootloader(1)"},
            {IsSelected(is_sprett ? kSprettZchip : kZolvMchip), kZolvMpic, "Flashing Main PIC",
             OnSilence::TellSinkAndFail, "Entering TalmoZolv-BL-Main PIC", "Entered TalmoZolv-BL-Main",
             "Failed to enter TalmoZolv-BL-Main"},
            {IsSelected(kZolvZchip), kZolvZchip, "Flashing ZCHIP"},
            {is_sprett && IsSelected(kSprettFchip), kSprettFchip, "Flashing FCHIP"},
            {has_slot_a_ && IsSelected(kZolvSlot1Zchip), kZolvSlot1Zchip, "Flashing Slave A ZCHIP"},
            {IsSelected(kZolvSlot1Mchip), kZolvSlot1Mchip,
             owner_.IsQuarrin() ? "Flashing Slave A Main PIC" : "Flashing Slave Main PIC", OnSilence::PassOn},
            {has_slot_b_ && IsSelected(kZolvSlot2Zchip), kZolvSlot2Zchip, "Flashing Slave B ZCHIP"},
            {has_slot_b_ && IsSelected(kZolvSlot2Mchip), kZolvSlot2Mchip, "Flashing Slave B Main PIC",
             OnSilence::PassOn},
        };
    }

    bool EnterBootloaders() const {
        if (!EnterMainBootloader("Enabling main bootloader", "Failed to enable main bootloader.")) {
            SleepFor(100ms);
            if (!EnterMainBootloader("Re-enabling main bootloader",
                                     "Failed to re-enable main bootloader again."))
                return false;
        }
        return (!has_slot_a_ || EnterStep(status_, "Slave A main", owner_.Manager(kZolvSlot1Mchip))) &&
               (!has_slot_b_ || EnterStep(status_, "Slave B main", owner_.Manager(kZolvSlot2Mchip)));
    }

    bool EnterMainBootloader(std::string_view title, std::string_view failure) const {
        status_(title);
        const bool entered = owner_.Manager(kZolvMpic).EnterBootloader();
        status_(entered ? "Main bootloader Enabled" : failure, entered);
        return entered;
    }

    // Also makes sure that it answers, before anything is erased.
    bool EnableHidBootloader() const {
        IBootloader& endpoint = owner_.Chip(kZolvEndpoint);
        owner_.device_.SetChannel(kHidChannel);
        if (!endpoint.Connect()) return false;
        const bool enabled = SendControlWords(endpoint);
        endpoint.Disconnect();
        SleepFor(100ms);
        owner_.device_.SetChannel(kMainChannel);

        if (!enabled) return false;
        IBootloader& hid = owner_.Chip(hid_);
        const bool answers = hid.Connect();
        hid.Disconnect();
        return answers;
    }

    bool SendControlWords(IBootloader& endpoint) const {
        if (owner_.IsQuarrin()) return endpoint.SendControlWord(kQuarrinControlWord);
        bool accepted = true;
        for (const auto [value, pause] : kTovelControlWords) {
            accepted &= endpoint.SendControlWord(value);
            SleepFor(pause);
        }
        if (!accepted) {
            status_("Please Update the TalmoZolv bootloader", false);
            SleepFor(3s);
        }
        return accepted;
    }

    bool FlashChip(const FlashRow& row) const {
        if (!row.selected) return true;
        const bool connects_first = !row.entering.empty();
        if (connects_first) {
            status_(row.entering);
            const bool connected = Connect(row);
            status_(connected ? row.entered : row.not_entered, connected);
            if (!connected) return false;
        }
        const bool flashed = status_.Step(row.title, [&] {
            if (!connects_first && !Connect(row)) return false;
            return row.chip_id == kZolvMpic ? owner_.FlashMainChip()
                                            : owner_.Manager(row.chip_id).Flash(false);
        });
        owner_.Disconnect();
        return flashed;
    }

    bool Connect(const FlashRow& row) const {
        CDravikMendoBootLoader& bootloader = owner_.Chip(row.chip_id);
        try {
            return bootloader.Connect();
        } catch (const CBootloaderException& error) {
            if (row.on_silence == OnSilence::PassOn) throw;
            if (row.on_silence == OnSilence::TellSinkAndFail) ReportBootloaderError(bootloader, error);
            return false;
        }
    }

    // The closing steps.

    void Close() {
        RunChip({hid_, "", "Running HID PIC", "Running Main PIC"});
        Attempt([&] { ok_ = ok_ && FlashModules(); });
        if (has_slot_a_)
            RunChip({kZolvSlot1Mchip, "Running Slave A Main PIC", "", "Running Slave A Main PIC"});
        if (has_slot_b_)
            RunChip({kZolvSlot2Mchip, "Running Slave B Main PIC", "", "Running Slave B Main PIC"});
        status_("Connecting to Main PIC");
        RunChip({kZolvMpic, "", "Running TalmoZolv MPIC", "Running Main PIC"});

        owner_.fpgas_.Restart();
        // The restart would have undone this.
        if (ok_ && IsCoreSelected(/*as_bit_image=*/true)) ok_ = owner_.fpgas_.FlashCore();
        SleepFor(1s);
    }

    // The outcome is only reported, and with the flag of the update as a whole.
    void RunChip(const RunRow& row) {
        Attempt([&] {
            IBootloader& bootloader = owner_.Chip(row.chip_id);
            if (!row.before_connect.empty()) status_(row.before_connect, ok_);
            if (!bootloader.Connect()) return;
            if (!row.before_run.empty()) status_(row.before_run, ok_);
            status_(std::string(row.outcome) + (bootloader.RunApplication() ? " Complete" : " Failed"), ok_);
        });
    }

    bool FlashModules() const {
        constexpr std::pair<ChipId, std::string_view> kModules[] = {
            {kQuarrinAnalogCore, "Flashing Analog Zolv"}, {kQuarrinFlexrayCore, "Flashing Flexray Zolv"}};
        if (IsSelected(kQuarrinAnalogCore) || IsSelected(kQuarrinFlexrayCore)) SleepFor(6s);

        bool all_flashed = true;
        for (const auto& [chip_id, title] : kModules) {
            if (!IsSelected(chip_id)) continue;
            status_(title);
            const bool flashed = owner_.fpgas_.FlashModule(chip_id);
            SleepFor(500ms);
            all_flashed &= status_.Outcome(title, flashed);
        }
        return all_flashed;
    }

    CQuarrinApplicationBootloader& owner_;
    const ChipUpdateMap& needed_;
    const StatusReporter status_;
    const ChipId hid_;
    // A board is there when the map names its main chip, selected or not.
    const bool has_slot_a_;
    const bool has_slot_b_;
    bool ok_ = false;
    std::exception_ptr first_exception_;
};

bool CQuarrinApplicationBootloader::Flash(const ChipUpdateMap& needed, FlashStatusCallback status,
                                          FlasherFinderMutex* /*lock*/) {
    return UpdateSequence(*this, needed, status).Run();
}

}  // namespace vyrdax
