/*
 * Checks the exception types, whose wide message is also offered as narrow text through what(),
 * and the smart pointer that throws one of them when used while null.
 */
#include "wmi/core.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <unknwn.h>

#include <stdexcept>

TEST(CoreException, NullPtrExceptionSaysWhatWasDereferenced)
{
    const Core::NullPtrException exception;
    EXPECT_STREQ(exception.what(), "A null pointer was dereferenced");
    EXPECT_STREQ(exception.Message(), L"A null pointer was dereferenced");
    EXPECT_STREQ(exception.what(), "A null pointer was dereferenced");  // from the cache
}

TEST(CoreException, CaughtAsTheStandardBaseAndCopiedWithItsMessage)
{
    try {
        throw Core::NullPtrException();
    } catch (const std::exception& caught) {
        EXPECT_STREQ(caught.what(), "A null pointer was dereferenced");
    }
    const Core::Exception original(L"caf\u00e9 \u2603 done");
    const Core::Exception copy(original);
    EXPECT_STREQ(copy.Message(), L"caf\u00e9 \u2603 done");
    // Characters without a narrow form become '?', never a failure.
    const std::string narrow = copy.what();
    // Only the ends are compared, because whether the accented letter survives narrowing can
    // depend on the code page.
    EXPECT_EQ(narrow.substr(0, 3), "caf");
    EXPECT_EQ(narrow.substr(narrow.size() - 5), " done");
    EXPECT_NE(narrow.find('?'), std::string::npos);
}

TEST(CoreComPtr, MemberAccessThroughANullPointerRaises)
{
    Core::ComPtr<IUnknown> empty;
    EXPECT_FALSE(empty);
    // The arrow operator throws before AddRef is reached, so no call goes through the null
    // pointer.
    EXPECT_THROW(empty->AddRef(), Core::NullPtrException);
}
