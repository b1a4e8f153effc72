/*
 * Drives the add-camera wizard's pages and turns the user's choices into one new camera record.
 * Begin opens the wizard on the device page unless the camera list is full. Next checks the device
 * or name page, builds m_record on leaving the name page and advances one page; Previous steps
 * back. The setters feed the device, network address, view type, name and settings choice that
 * CheckDevicePage, BuildRecord and Summary read. Finish works only on the summary page of an open
 * wizard: it copies the record, sets its status and adds it to the CSysData.
 */
#include "forms/AddCameraWizard.h"

#include "app/CameraBinding.h"
#include "app/CameraSettingsCheck.h"
#include "base/StringUtil.h"
#include "capture/IpCamera.h"
#include "capture/StreamUrl.h"

namespace {

// Shared by the full-manager refusal and the name-page refusals.
const char* const kWarningTitle = "Warning Message";

} // namespace

CAddCameraWizard::CAddCameraWizard(const CSysData& sysData, const SCaptureDeviceInfo* rows,
                                   int deviceCount)
    : m_sysData(sysData) {
    // A null list or a non-positive count leaves no attached devices, so DeviceChoices is then
    // empty.
    if (rows != nullptr && deviceCount > 0) {
        m_rows.assign(rows, rows + deviceCount);
    }
}

SWizardMessage CAddCameraWizard::Begin() {
    // At or above kMaxCameras the wizard stays closed: Next and Previous do nothing and Finish
    // returns -1.
    if (m_sysData.GetCameraCount() >= kMaxCameras) {
        m_open = false;
        return {kWarningTitle,
                "Fail to add the new camera.The camera manager already contains 64 "
                "cameras.It is full. Please delete the unnecessary cameras from the camera "
                "manager first.",
                CUserNotifier::EIcon::Warning};
    }
    m_open = true;
    // Each Begin restarts at the first page; a record from an earlier pass remains until the name
    // page is passed again.
    m_page = kDevicePage;
    return {};
}

std::string CAddCameraWizard::PageTitle() const {
    switch (m_page) {
    case kDevicePage:
        return "Step 1: Select the video device for the new camera";
    case kPreviewPage:
        return "Step 2: Preview - Select view types";
    case kNamePage:
        return "Step 3: Input the name of the new camera";
    case kPreferencesPage:
        return "Step 4: Set the preferences for the new camera:";
    default:
        // The summary page has no title here.
        return {};
    }
}

std::string CAddCameraWizard::NextButtonText() const {
    return m_page == kSummaryPage ? "Finish" : "Next";
}

SWizardMessage CAddCameraWizard::Next(const std::string& nowText) {
    // Nothing happens when the wizard is closed or already on the summary page; Finish completes
    // it from there.
    if (!m_open || m_page == kSummaryPage) {
        return {};
    }
    SWizardMessage refusal;
    // Only the device and name pages are checked; the preview and preferences pages always
    // advance.
    if (m_page == kDevicePage) {
        refusal = CheckDevicePage();
    } else if (m_page == kNamePage) {
        refusal = CheckNamePage();
    }
    if (!refusal.Empty()) {
        return refusal;
    }
    if (m_page == kNamePage) {
        // The record is built on leaving the name page, so Summary and Finish see the choices made
        // so far; a view type set later is not in the record until the name page is passed again.
        BuildRecord(nowText);
    }
    ++m_page;
    return {};
}

void CAddCameraWizard::Previous() {
    if (m_open && m_page > kDevicePage) {
        // Going back never clears the record; passing the name page again rebuilds it.
        --m_page;
    }
}

std::vector<std::string> CAddCameraWizard::DeviceChoices() const {
    std::vector<std::string> choices;
    for (const SCaptureDeviceInfo& row : m_rows) {
        const std::string displayName(DeviceRowText(row.displayName));
        bool taken = false;
        for (const CCameraData& camera : m_sysData.m_cameras) {
            // Any webcam record with the same display name takes the device, whatever its status.
            if (camera.IsWebcam() && camera.m_deviceDisplayName == displayName) {
                taken = true;
                break;
            }
        }
        // With device sharing on, taken devices are offered too.
        if (m_shareDevices || !taken) {
            choices.push_back(displayName);
        }
    }
    return choices;
}

std::vector<std::string> CAddCameraWizard::UsedByLines() const {
    std::vector<std::string> lines;
    for (const CCameraData& camera : m_sysData.m_cameras) {
        // Read in any case, unlike the other status checks: a hand-edited
        // "AVAILABLE" still names the device as taken.
        if (camera.IsWebcam() && EqualsNoCase(camera.m_status, CCameraData::kStatusAvailable)) {
            lines.push_back(camera.m_deviceDisplayName + " is used by " + camera.m_name);
        }
    }
    return lines;
}

const std::vector<SWizardPreviewOption>& CAddCameraWizard::PreviewOptions() {
    // The offered view types are 0, 1, 2 and 6.
    static const std::vector<SWizardPreviewOption> options = {
        {"Normal Preview", 0},
        {"Topside Down", 1},
        {"Mirror   (Leftside right)", 2},
        {"TopDown Mirror", 6},
    };
    return options;
}

int CAddCameraWizard::SetViewType(int viewType) {
    for (const SWizardPreviewOption& option : PreviewOptions()) {
        if (option.viewType == viewType) {
            m_viewType = viewType;
            // Returns 1 for an offered type; otherwise returns 0 and keeps the current type.
            return 1;
        }
    }
    return 0;
}

void CAddCameraWizard::SetName(const std::string& name) {
    m_name = name;
    // Once called, even an empty typed name replaces the default, and CheckNamePage then refuses
    // it.
    m_nameTyped = true;
}

std::string CAddCameraWizard::Name() const {
    if (m_nameTyped) {
        return m_name;
    }
    // The default name is the host part of a network camera's address, or a webcam's chosen
    // device, which is empty until the device page has been passed.
    return m_network ? NetworkCameraName(m_ipUrl) : m_chosenDevice;
}

void CAddCameraWizard::SetNetworkAddress(const std::string& url, int port, const std::string& user,
                                         const std::string& password) {
    // Only the address is trimmed of spaces and tabs; user and password are kept as given.
    m_ipUrl = Trim(url, " \t");
    m_ipPort = port;
    m_ipUser = user;
    m_ipPassword = password;
}

CCameraData CAddCameraWizard::NetworkRecord() const {
    CCameraData camera;
    camera.m_type = CCameraData::kTypeNetworkCamera;
    camera.m_ipUrl = m_ipUrl;
    camera.m_ipPort = m_ipPort;
    camera.m_ipUser = m_ipUser;
    camera.m_ipPassword = m_ipPassword;
    // Name() applies here: a typed name, else the host from the address.
    camera.m_name = Name();
    return camera;
}

std::string CAddCameraWizard::NetworkCameraName(const std::string& url) {
    // The login written into a URL is not a name to show.
    std::string rest = SplitUrlLogin(Trim(url, " \t")).url;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        // Drops the scheme and its "://"; a URL without one is read from its start.
        rest = rest.substr(scheme + 3);
    }
    const std::size_t end = rest.find_first_of("/:?#");
    // The name runs to the first '/', ':', '?' or '#', dropping any port, path, query or fragment;
    // with none of them the whole rest is the name.
    return end == std::string::npos ? rest : rest.substr(0, end);
}

void CAddCameraWizard::UseDefaultSettings() {
    m_settingsChoice = kDefaultSettings;
}

void CAddCameraWizard::CustomizeFinished(bool ok) {
    // A cancelled customization is recorded on its own so the summary can say the defaults will be
    // used.
    m_settingsChoice = ok ? kCustomizedOk : kCustomizedCancelled;
}

SWizardSummary CAddCameraWizard::Summary() const {
    SWizardSummary summary;
    // A network camera is named by its address, without its login.
    summary.device = m_record.IsNetworkCamera() ? MaskCredentials(m_record.m_ipUrl)
                                                : m_record.m_deviceDisplayName;
    summary.name = m_record.m_name;
    // kDefaultSettings, which BuildRecord sets, is the usual case.
    switch (m_settingsChoice) {
    case kDefaultSettings:
        summary.settings = "Default setting";
        break;
    case kCustomizedOk:
        summary.settings = "customize the settings";
        break;
    case kCustomizedCancelled:
        summary.settings = "use the default settings";
        break;
    }
    switch (m_viewType) {
    case 1:
        summary.previewType = "Upside Down";
        break;
    case 2:
        summary.previewType = "Mirror (Leftside right)";
        break;
    case 6:
        summary.previewType = "TopDown Mirror";
        break;
    // "Normal" covers 0 and any value not offered.
    default:
        summary.previewType = "Normal";
        break;
    }
    return summary;
}

std::string CAddCameraWizard::CancelQuestion() {
    return "Do you want to cancel the new camera wizard?";
}

int CAddCameraWizard::Finish(CSysData& sysData, bool sourceOpen) {
    if (!m_open || m_page != kSummaryPage) {
        return -1;
    }
    // Works on a copy, so the wizard's own record is untouched.
    CCameraData camera = m_record;
    // A network camera's source is the controller's to open; its view says
    // why when no picture comes.
    if (sourceOpen || camera.IsNetworkCamera()) {
        // A webcam is available only when the caller reports that its source opened; otherwise it
        // is added as not found.
        camera.SetAvailable();
    } else {
        camera.SetNotFound();
    }
    // Closed before adding, so a second Finish returns -1 whatever AddCamera returned.
    m_open = false;
    return sysData.AddCamera(camera);
}

SWizardMessage CAddCameraWizard::CheckDevicePage() {
    if (m_network) {
        // The network choice clears any earlier device pick, so Name() and BuildRecord do not use
        // it.
        m_chosenRow = -1;
        m_chosenDevice.clear();
        if (m_ipUrl.empty()) {
            return {"Corvane Message", "Please enter the address of the network camera.",
                    CUserNotifier::EIcon::Information};
        }
        if (!IsReadableCameraUrl(m_ipUrl)) {
            return {"Corvane Message",
                    "The address of a network camera starts with http://, rtsp:// or rtsps://.",
                    CUserNotifier::EIcon::Information};
        }
        // The checks run in order (empty address, scheme, port), and only the first that fails is
        // shown.
        if (m_ipPort < 1 || m_ipPort > 65535) {
            return {"Corvane Message", "The port must be a number from 1 to 65535.",
                    CUserNotifier::EIcon::Information};
        }
        return {};
    }
    if (m_deviceText.empty()) {
        return {"Corvane Message", "Please select one video device for the new camera.",
                CUserNotifier::EIcon::Information};
    }
    m_chosenDevice = m_deviceText;
    m_chosenRow = -1;
    // The first row whose display text equals the choice is used; when none does, the row stays -1
    // and the camera is added without a device.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (DeviceRowText(m_rows[i].displayName) == m_chosenDevice) {
            m_chosenRow = static_cast<int>(i);
            break;
        }
    }
    return {};
}

SWizardMessage CAddCameraWizard::CheckNamePage() const {
    // Leading and trailing spaces are ignored both for emptiness and for duplicates.
    const std::string name = Trim(Name(), " ");
    if (name.empty()) {
        return {kWarningTitle, "The camera name cannot be empty.", CUserNotifier::EIcon::Warning};
    }
    const std::string key = ToLowerAscii(name);
    for (const CCameraData& camera : m_sysData.m_cameras) {
        // Compared case-blind against trimmed existing names, so "Door " and "door" count as the
        // same.
        if (ToLowerAscii(Trim(camera.m_name, " ")) == key) {
            return {kWarningTitle, "One camera already uses the same name.",
                    CUserNotifier::EIcon::Warning};
        }
    }
    return {};
}

void CAddCameraWizard::BuildRecord(const std::string& nowText) {
    // The reset keeps fields from an earlier pass, such as device ids, from carrying over.
    m_record = CCameraData();
    if (m_network) {
        m_record = NetworkRecord();
        // NetworkRecord sets the type, address and name; view type and creation time are added
        // here.
        m_record.m_viewType = m_viewType;
        m_record.m_createdTime = nowText;
        // Every rebuild resets the settings choice, so a customization must be made after the name
        // page, on the preferences page.
        m_settingsChoice = kDefaultSettings;
        return;
    }
    // The stored name is Name() as given, not trimmed.
    m_record.m_name = Name();
    m_record.SetWebcam();
    m_record.m_deviceDisplayName = m_chosenDevice;
    // A typed name of a device that is not attached gives a camera without a
    // device yet; binding finds it by that display name once it appears.
    if (m_chosenRow >= 0) {
        const SCaptureDeviceInfo& row = m_rows[m_chosenRow];
        m_record.m_deviceId = DeviceRowText(row.deviceId);
        m_record.m_deviceName = DeviceRowText(row.name);
    }
    // -1 for a device that is not attached.
    m_record.m_captureIndex = m_chosenRow;
    m_record.m_viewType = m_viewType;
    m_record.m_createdTime = nowText;
    m_settingsChoice = kDefaultSettings;
}
