// The version resources of the shipped binaries, filled as Windows shows
// them (Explorer's Details, an installer's checks), with the version that
// velm_wmi.h names.
#include "velm_wmi.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the folder up to and including the last slash of either kind. With no slash, npos + 1
// wraps to 0 and the file name is returned alone.
std::wstring BesideThisTest(const wchar_t* file)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + file;
}

// Turns each char into one wchar_t without decoding, which holds for ASCII text such as a version
// number.
std::wstring Widen(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

// Reads a file's version block once; both queries then look inside data_. Check Loaded() before
// asking for values.
class VersionResource {
public:
    explicit VersionResource(const std::wstring& path)
    {
        DWORD ignored = 0;
        // The size is 0 when the file is absent or has no version resource; data_ then stays empty
        // and loaded_ false.
        data_.resize(GetFileVersionInfoSizeW(path.c_str(), &ignored));
        loaded_ =
            !data_.empty() && GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data());
    }

    bool Loaded() const { return loaded_; }

    // The text of a StringFileInfo value, in U.S. English and UTF-16.
    std::wstring Text(const wchar_t* name)
    {
        // 0409 is the language and 04b0 is code page 1200 in hexadecimal; strings stored under
        // another pair are not found.
        const std::wstring key = L"\\StringFileInfo\\040904b0\\" + std::wstring(name);
        void* value = nullptr;
        UINT length = 0;
        // A missing or empty value gives an empty string, which then fails the comparison in the
        // test.
        if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || !length) return L"";
        return static_cast<const wchar_t*>(value);
    }

    std::wstring FixedFileVersion()
    {
        void* value = nullptr;
        UINT length = 0;
        // The root path yields the binary block of numbers, kept apart from the strings that Text
        // reads.
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length)) return L"";
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        return std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
               std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
               std::to_wstring(HIWORD(fixed->dwFileVersionLS)) + L"." + std::to_wstring(LOWORD(fixed->dwFileVersionLS));
    }

private:
    std::vector<unsigned char> data_;
    bool loaded_ = false;
};

}  // namespace

TEST(VersionResource, EveryShippedBinaryCarriesTheHeadersVersion)
{
    const std::wstring version = Widen(VELM_WMI_VERSION_STRING);
    // The header names three parts, so the fourth is expected to be 0.
    const std::wstring fixed = std::to_wstring(VELM_WMI_VERSION_MAJOR) + L"." +
                               std::to_wstring(VELM_WMI_VERSION_MINOR) + L"." +
                               std::to_wstring(VELM_WMI_VERSION_PATCH) + L".0";
    for (const wchar_t* file : {L"VELM_WMI.dll", L"velmsim.dll", L"velmctl.exe"}) {
        const std::string name(file, file + wcslen(file));
        VersionResource resource(BesideThisTest(file));
        // Ends the whole test at the first file that fails to load, so the files after it go
        // unchecked.
        ASSERT_TRUE(resource.Loaded()) << name;
        EXPECT_EQ(resource.FixedFileVersion(), fixed) << name;
        EXPECT_EQ(resource.Text(L"FileVersion"), version) << name;
        EXPECT_EQ(resource.Text(L"ProductVersion"), version) << name;
        EXPECT_EQ(resource.Text(L"ProductName"), L"VELM_WMI") << name;
        // Compared exactly, letter case included, with the name the file was opened by.
        EXPECT_EQ(resource.Text(L"OriginalFilename"), file) << name;
        EXPECT_EQ(resource.Text(L"CompanyName"), L"The VELM_WMI developers") << name;
        EXPECT_NE(resource.Text(L"LegalCopyright").find(L"MIT License"), std::wstring::npos) << name;
        EXPECT_FALSE(resource.Text(L"FileDescription").empty()) << name;
    }
}
