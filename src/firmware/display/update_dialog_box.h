// Where a firmware update reports its progress.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace vyrdax {

// For SetProgress: busy, with no amount to show. Any negative value means the same.
inline constexpr int32_t kProgressBusy = -1;

class IUpdateDialogBox {
public:
    virtual ~IUpdateDialogBox() = default;

    // Returns once the display can take texts.
    virtual bool Show() = 0;
    virtual bool Close() = 0;
    virtual bool SetText(std::string_view text) = 0;  // UTF-8
    virtual bool SetProgress(int32_t percent) = 0;    // 0 to 100
};

// The dialog that a caller lent or, when it gave none, the library's own, owned by this object.
class cvyrobelFirmwareUpdateDialog;

class UpdateDialog {
public:
    explicit UpdateDialog(IUpdateDialogBox* lent);
    ~UpdateDialog();

    IUpdateDialogBox& operator*() const { return *dialog_; }
    IUpdateDialogBox* operator->() const { return dialog_; }
    bool IsOwned() const { return owned_ != nullptr; }
    // Shows that an update waits for its turn and closes the display again; the library's own shows no
    // warning of a flash for it (cvyrobelFirmwareUpdateDialog::ShowWait).
    void ShowWait(std::string_view text) const;
    // Closes a lent dialog; takes the library's own down without the pauses between an update's steps.
    void CloseAtOnce() const;

private:
    std::unique_ptr<cvyrobelFirmwareUpdateDialog> owned_;
    IUpdateDialogBox* dialog_;
};

}  // namespace vyrdax
