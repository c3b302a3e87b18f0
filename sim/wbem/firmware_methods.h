// The firmware methods of VELMHW, one table row each: name, in- and
// out-parameters with their CIM types, and the handler that runs it on the
// register model.
#pragma once

#include "board/register_model.h"
#include "wbem/property.h"

#include <span>
#include <string_view>
#include <vector>

namespace velmsim {

// What a handler sees of one ExecMethod: the in-parameters (all set, in
// declared order) and the out-parameters it fills.
class MethodCall {
public:
    MethodCall(std::span<const Property> in, std::span<Property> out) : in_(in), out_(out) {}
    uint32_t operator[](size_t i) const { return in_[i].Number(); }
    std::wstring_view Text(size_t i) const { return in_[i].Text(); }
    void Answer(size_t i, uint32_t number) { out_[i].SetNumber(number); }
    void Answer(size_t i, Bstr text) { out_[i].SetText(std::move(text)); }

private:
    std::span<const Property> in_;
    std::span<Property> out_;
};

struct FirmwareMethod {
    const wchar_t* name;
    std::vector<Param> in;
    std::vector<Param> out;
    // Runs under the model's lock; false: the firmware refuses the
    // arguments (ExecMethod fails WBEM_E_INVALID_PARAMETER).
    bool (*run)(Model& model, MethodCall& call);

    // The firmware's writes are the methods that answer nothing.
    bool Writes() const { return out.empty(); }
};

const FirmwareMethod* FindMethod(std::wstring_view name);
// Whether a method has an in- or out-parameter of that name.
bool IsParameterName(std::wstring_view name);

}  // namespace velmsim
