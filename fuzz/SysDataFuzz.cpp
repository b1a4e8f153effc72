// Feeds arbitrary bytes to CSysDataFile::Load as SysData.dat. No input may
// crash, hang or allocate without bound. Whatever loads whole must also
// store, load back equal, and come back equal through the JSON form.
//
//   make fuzz
//   build-fuzz/fuzz/fuzz-sysdata -jobs=1 -max_total_time=600 CORPUS_DIR fuzz/corpus

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "config/SysDataFile.h"
#include "tools/ConfigJson.h"

namespace {

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "fuzz-sysdata: %s\n", what);
    std::abort();
}

struct CContext {
    CContext() {
        m_fd = ::memfd_create("SysData.dat", MFD_CLOEXEC);
        if (m_fd < 0) {
            Broken("memfd_create failed");
        }
        // Reopening through /proc gives Load its own file offset.
        m_inputPath = "/proc/self/fd/" + std::to_string(m_fd);
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/vigilo-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            Broken("mkdtemp failed");
        }
        m_storeFolder = pattern;
    }

    void SetInput(const uint8_t* data, size_t size) {
        if (::ftruncate(m_fd, 0) != 0 ||
            (size > 0 && ::pwrite(m_fd, data, size, 0) != static_cast<ssize_t>(size))) {
            Broken("cannot write the input file");
        }
    }

    int m_fd = -1;
    std::string m_inputPath;
    std::string m_storeFolder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CContext context;
    context.SetInput(data, size);

    CSysDataFile file("", false);
    file.m_path = context.m_inputPath;
    file.Load();
    if (file.LastOutcome() != CSysDataFile::done) {
        return 0;
    }

    CSysDataFile out(context.m_storeFolder, false);
    out.m_sysData = file.m_sysData;
    if (out.Store() != 1 || out.LastOutcome() != CSysDataFile::done) {
        Broken("a loaded graph did not store");
    }
    CSysDataFile back(context.m_storeFolder, false);
    back.Load();
    if (back.LastOutcome() != CSysDataFile::done || !(back.m_sysData == file.m_sysData)) {
        Broken("a stored graph did not load back equal");
    }

    const std::string text = CConfigJson::ToJson(file.m_sysData).dump();
    CSysData fromJson;
    std::string error;
    if (!CConfigJson::FromJson(CConfigJson::Json::parse(text), fromJson, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        Broken("the JSON dump of a loaded graph was refused");
    }
    if (!(fromJson == file.m_sysData)) {
        Broken("the JSON dump did not read back equal");
    }
    return 0;
}
