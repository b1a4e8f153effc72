#pragma once

#include <string>
#include <vector>

#include "app/UserNotifier.h"
#include "capture/CaptureDevices.h"
#include "config/CameraData.h"
#include "config/SysData.h"

// A box the wizard wants shown; an empty text means there is none.
struct SWizardMessage {
    std::string title;
    std::string text;
    CUserNotifier::EIcon icon = CUserNotifier::EIcon::Warning;

    bool Empty() const { return text.empty(); }
};

// One choice of the preview page.
struct SWizardPreviewOption {
    const char* label;
    int viewType;
};

// What the summary page shows.
struct SWizardSummary {
    std::string device;
    std::string name;
    std::string settings;
    std::string previewType;
};

// The add-camera wizard as a model: its five pages, their checks and the
// record it builds. The view shows what it offers and reports the user's
// choices; the controller opens and closes the preview source (ChosenRow())
// and runs the camera settings dialog on Record() when asked to customise.
class CAddCameraWizard {
public:
    enum EPage { kDevicePage = 0, kPreviewPage, kNamePage, kPreferencesPage, kSummaryPage };

    static constexpr int kMaxCameras = 64;

    // sysData must outlive the wizard; the device rows are copied.
    CAddCameraWizard(const CSysData& sysData, const SCaptureDeviceInfo* rows, int deviceCount);

    // Opens the wizard on its first page, or returns the refusal when the
    // table is full (the wizard then stays closed and ignores every step).
    SWizardMessage Begin();
    bool IsOpen() const { return m_open; }
    int Page() const { return m_page; }
    // The step heading of the page; the summary page has none.
    std::string PageTitle() const;
    // "Next", or "Finish" on the last page.
    std::string NextButtonText() const;

    // Runs the current page's checks and moves on when they pass; otherwise
    // returns the box to show and stays. nowText is the created time given
    // to the record, which is built when the preferences page is reached.
    SWizardMessage Next(const std::string& nowText);
    void Previous();

    // Device page.
    void SetShareDevices(bool share) { m_shareDevices = share; }
    bool ShareDevices() const { return m_shareDevices; }
    std::vector<std::string> DeviceChoices() const;
    std::vector<std::string> UsedByLines() const;
    // The display name selected in the list or typed.
    void SetDeviceText(const std::string& text) { m_deviceText = text; }
    // Or a network camera instead of a device: its URL (http JPEG picture,
    // MJPEG stream, rtsp:// or rtsps://), port and login.
    void SetNetworkCamera(bool network) { m_network = network; }
    bool IsNetworkCamera() const { return m_network; }
    void SetNetworkAddress(const std::string& url, int port, const std::string& user,
                           const std::string& password);
    // The record of the network camera as typed, for its preview.
    CCameraData NetworkRecord() const;
    // The name a network camera gets unless one is typed: the URL's host.
    static std::string NetworkCameraName(const std::string& url);
    // The row of the chosen device once the device page was passed, else -1.
    int ChosenRow() const { return m_chosenRow; }

    // Preview page: returns 0 for a view type the page does not offer.
    static const std::vector<SWizardPreviewOption>& PreviewOptions();
    int SetViewType(int viewType);
    int ViewType() const { return m_viewType; }

    // Name page: the name typed, else the chosen device's display name.
    void SetName(const std::string& name);
    std::string Name() const;

    // Preferences page.
    void UseDefaultSettings();
    // The camera settings dialog ran on Record() and ended with OK or not.
    void CustomizeFinished(bool ok);
    CCameraData& Record() { return m_record; }
    const CCameraData& Record() const { return m_record; }

    SWizardSummary Summary() const;

    // The question "Cancel" asks; on yes the controller closes the preview
    // source and drops the wizard.
    static std::string CancelQuestion();

    // On the summary page: appends the record to sysData (the table the
    // wizard was made for) and returns its index, else -1. sourceOpen tells
    // whether the chosen device's source is open; a camera without one
    // starts "Not Found".
    int Finish(CSysData& sysData, bool sourceOpen);

private:
    enum ESettingsChoice { kDefaultSettings, kCustomizedOk, kCustomizedCancelled };

    SWizardMessage CheckDevicePage();
    SWizardMessage CheckNamePage() const;
    void BuildRecord(const std::string& nowText);

    const CSysData& m_sysData;
    std::vector<SCaptureDeviceInfo> m_rows;
    bool m_open = false;
    int m_page = kDevicePage;
    bool m_shareDevices = false;
    std::string m_deviceText;
    std::string m_chosenDevice;
    int m_chosenRow = -1;
    int m_viewType = 0;
    bool m_nameTyped = false;
    std::string m_name;
    ESettingsChoice m_settingsChoice = kDefaultSettings;
    CCameraData m_record;
    bool m_network = false;
    std::string m_ipUrl;
    int m_ipPort = 80;
    std::string m_ipUser;
    std::string m_ipPassword;
};
