/*
 * Keeps an exception's message as wide text and narrows it on the first what(), which caches the
 * result for later calls.
 */
#include "wmi/core.h"

#include <locale>

namespace Core {

Exception::Exception(std::wstring message) : message_(std::move(message)) {}

// A copy starts with an empty cache: it narrows again on its own what().
Exception::Exception(const Exception& other) : std::exception(other), message_(other.message_) {}

Exception& Exception::operator=(const Exception& other)
{
    std::exception::operator=(other);
    message_ = other.message_;
    // Otherwise what() would keep returning the text of the replaced message.
    narrow_.clear();
    return *this;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    if (!narrow_.empty()) return narrow_.c_str();
    try {
        std::string narrow(message_.size(), '\0');
        // Each wchar_t yields one char, '?' where the global locale has no narrow form, so the
        // sizes match.
        std::use_facet<std::ctype<wchar_t>>(std::locale())
            .narrow(message_.data(), message_.data() + message_.size(), '?', narrow.data());
        narrow_ = std::move(narrow);
        return narrow_.c_str();
    } catch (...) {
        // An escaping exception would end the process here; the cache stays empty, so the next
        // call tries again.
        return "(unknown)";
    }
}

const wchar_t* Exception::Message() const noexcept
{
    return message_.c_str();
}

NullPtrException::NullPtrException() : Exception(L"A null pointer was dereferenced") {}

}  // namespace Core
