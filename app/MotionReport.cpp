#include "app/MotionReport.h"

#include "app/MainDlg.h"
#include "base/Utf8.h"
#include "detect/MotionDetector.h"

CMotionReport::CMotionReport(const CMainDlg& dlg, std::FILE* out) : m_dlg(dlg), m_out(out) {}

void CMotionReport::Report() {
    const CDeviceSet& devices = m_dlg.Devices();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        int camera = m_dlg.SlotCameras().CameraAt(slot);
        int device = m_dlg.Cameras().DeviceForCamera(camera);
        const CFrameBuffer* current = devices.FindCurrentFrame(device);
        if (device < 0 || !devices.IsRefreshed(device) || current == nullptr) {
            continue;
        }
        if (!m_frames[device]) {
            m_frames[device] = std::make_unique<CDeviceFrames>();
        }
        CDeviceFrames& frames = *m_frames[device];
        const CCameraData& data = m_dlg.SysData().GetCamera(camera);
        if (m_dlg.Cameras().IsCameraLost(camera)) {
            // Its last picture is frozen: nothing to compare until it is back,
            // and then the first new frame is the reference.
            std::fprintf(m_out, "%s: no video, reconnecting\n",
                         EscapeForTerminal(data.m_name).c_str());
            frames.ForgetReference();
            continue;
        }
        const SFrameSize size = current->Size();
        if (frames.FrameWidth() != size.width || frames.FrameHeight() != size.height) {
            frames.Resize(size.width, size.height);
        }
        // The shown frame itself, not a copy: a stream camera's ratio comes
        // from the luma its reader worked out, and its picture need not be made.
        if (!frames.ShareCurrent(current->Share())) {
            continue;
        }
        if (frames.ReferenceSizeChanged()) {
            frames.RecreateReference();
            continue;
        }
        double ratio = MotionRatio(frames);
        bool motion = IsMotion(ratio, data.m_sensitivity + 1);
        std::fprintf(m_out, "%s: motion ratio %7.3f%%%s\n", EscapeForTerminal(data.m_name).c_str(),
                     ratio, motion ? "  motion" : "");
        frames.CopyCurrentToReference();
    }
    std::fflush(m_out);
}
