// What velmsim.dll refuses of a call, as real WMI would: in-parameters of
// the wrong type, text or name, and methods called with the wrong ones.
#include "sim/firmware_client.h"

namespace {

class FirmwareRefusals : public ConnectedFirmware {};

TEST_F(FirmwareRefusals, PutRefusesWhatWmiRefuses)
{
    struct Case {
        const char* what;
        Arg arg;
        HRESULT expected;
    };
    const Case cases[] = {
        {"wrong CIM type", {L"Bank", U16, L"1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"leading zeros", {L"Bank", U8, L"007"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"u8 out of range", {L"Bank", U8, L"256"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"sign", {L"Bank", U8, L"-1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"plus sign", {L"Bank", U8, L"+1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"empty", {L"Bank", U8, L""}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"hex text", {L"Bank", U8, L"0x1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
        {"misspelled property", {L"Bnak", U8, L"1"}, Wbem(WBEM_E_NOT_FOUND)},
        {"u8 maximum", {L"Bank", U8, L"255"}, S_OK},
        {"zero", {L"Index", U8, L"0"}, S_OK},
        {"case-insensitive name", {L"bank", U8, L"1"}, S_OK},
    };
    ComRef<IWbemClassObject> signature, in;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun21", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    for (const Case& k : cases) {
        Variant value;
        value->vt = VT_BSTR;
        value->bstrVal = Bstr(k.arg.text).release();
        EXPECT_EQ(HexText(ULONG(in->Put(k.arg.name, 0, &value, k.arg.type))), HexText(ULONG(k.expected))) << k.what;
    }
}

TEST_F(FirmwareRefusals, PutChecksEveryWidthOfNumber)
{
    struct Case {
        const char* what;
        const wchar_t* method;
        Arg arg;
        HRESULT expected;
    };
    const Case cases[] = {
        {"u16 out of range", L"tova_hw_fun07", {L"wPort", U16, L"65536"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"u16 maximum", L"tova_hw_fun07", {L"wPort", U16, L"65535"}, S_OK},
        {"u32 out of range", L"tova_hw_fun15", {L"Index", U32, L"4294967296"}, Wbem(WBEM_E_INVALID_PARAMETER)},
        {"u32 maximum", L"tova_hw_fun15", {L"Index", U32, L"4294967295"}, S_OK},
        {"string as number", L"tova_hw_fun23", {L"BankIndexArray", U8, L"1"}, Wbem(WBEM_E_TYPE_MISMATCH)},
    };
    for (const Case& k : cases) {
        const Outcome o = Exec(c, {k.method, {k.arg}});
        const HRESULT hr = o.step == Step::Put ? o.hr : S_OK;
        EXPECT_EQ(HexText(ULONG(hr)), HexText(ULONG(k.expected))) << k.what << ": " << o.Describe();
    }
}

TEST_F(FirmwareRefusals, PutRefusesANullString)
{
    Variant nullText;
    nullText->vt = VT_BSTR;
    nullText->bstrVal = nullptr;
    ComRef<IWbemClassObject> signature, in;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun23", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    EXPECT_EQ(in->Put(L"BankIndexArray", 0, &nullText, S), Wbem(WBEM_E_INVALID_PARAMETER));
}

TEST_F(FirmwareRefusals, ExecRefusesWhatWmiRefuses)
{
    const std::wstring goodPath = WideInstancePath();
    struct Case {
        const char* what;
        Call call;
        std::wstring path;
        HRESULT expected;
    };
    const std::vector<Arg> hwmArgs = {{L"Bank", U8, L"0"}, {L"Index", U8, L"0"}};
    auto mem = [](unsigned width) {
        return Call{L"tova_hw_fun09", {{L"dwAddr", U32, L"0"}, {L"Width", U8, Decimal(width)}}};
    };
    auto pciDev = [](unsigned dev, unsigned func, unsigned reg) {
        return Call{L"tova_hw_fun11",
                    {{L"Bus", U8, L"0"},
                     {L"Dev", U8, Decimal(dev)},
                     {L"Func", U8, Decimal(func)},
                     {L"Reg", U16, Decimal(reg)},
                     {L"Width", U8, L"4"}}};
    };
    const HRESULT invalid = Wbem(WBEM_E_INVALID_PARAMETER);
    const Case cases[] = {
        {"missing Put", {L"tova_hw_fun21", {{L"Bank", U8, L"0"}}}, goodPath, Wbem(WBEM_E_INVALID_METHOD_PARAMETERS)},
        {"backslashes not doubled",
         {L"tova_hw_fun21", hwmArgs},
         L"VELMHW.InstanceName=\"ACPI\\PNP0C14\\VELM_0\"",
         Wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {"unquoted key", {L"tova_hw_fun21", hwmArgs}, L"VELMHW.InstanceName=ACPI", Wbem(WBEM_E_INVALID_OBJECT_PATH)},
        {"other instance",
         {L"tova_hw_fun21", hwmArgs},
         L"VELMHW.InstanceName=\"ACPI\\\\PNP0C14\\\\VELM_1\"",
         Wbem(WBEM_E_NOT_FOUND)},
        {"memory width 3", mem(3), goodPath, invalid},
        {"memory width 8", mem(8), goodPath, invalid},
        {"pci device 32", pciDev(32, 0, 0), goodPath, invalid},
        {"pci function 8", pciDev(0, 8, 0), goodPath, invalid},
        {"pci register past 4 KiB", pciDev(0, 0, 0xFFE), goodPath, invalid},
        {"hwm bank 16", {L"tova_hw_fun21", {{L"Bank", U8, L"16"}, {L"Index", U8, L"0"}}}, goodPath, invalid},
        {"sio device 0x20", {L"tova_hw_fun19", {{L"LDN", U8, Decimal(0x20)}, {L"Index", U8, L"0"}}}, goodPath, invalid},
        {"burst read length", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"020"}}}, goodPath, invalid},
        {"burst write length", {L"tova_hw_fun24", {{L"BankIndexDataArray", S, L"0230"}}}, goodPath, invalid},
        {"burst not hex", {L"tova_hw_fun25", {{L"BankIndexArray", S, L"00zz"}}}, goodPath, invalid},
        {"burst hwm bank 16", {L"tova_hw_fun23", {{L"BankIndexArray", S, L"00001000"}}}, goodPath, invalid},
        {"burst sio device 0x20", {L"tova_hw_fun47", {{L"LdnIndexDataArray", S, L"2000ff"}}}, goodPath, invalid},
    };
    for (const Case& k : cases) {
        const Outcome o = Exec(c, k.call, nullptr, k.path);
        EXPECT_TRUE(o.step == Step::ExecMethod && o.hr == k.expected) << k.what << ": " << o.Describe();
    }
    EXPECT_EQ(Read(c, {L"tova_hw_fun21", {{L"Bank", U8, L"2"}, {L"Index", U8, Decimal(0x30)}}}, L"Data"), L"0x10")
        << "a refused burst writes nothing";
}

TEST_F(FirmwareRefusals, ExecRefusesMismatchedMethodsAndParameters)
{
    ComRef<IWbemClassObject> signature, in, unknown;
    ASSERT_HRESULT_SUCCEEDED(c.hwClass->GetMethod(L"tova_hw_fun28", 0, signature.Put(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(signature->SpawnInstance(0, in.Put()));
    Variant index;
    index->vt = VT_BSTR;
    index->bstrVal = Bstr(L"1").release();
    ASSERT_HRESULT_SUCCEEDED(in->Put(L"Index", 0, &index, U8));
    Bstr path(WideInstancePath()), other(L"tova_hw_fun07"), bogus(L"tova_hw_fun99");
    EXPECT_EQ(c.services->ExecMethod(path.Get(), other.Get(), 0, nullptr, in.Get(), nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD_PARAMETERS))
        << "in-parameters of another method";
    EXPECT_EQ(c.services->ExecMethod(path.Get(), bogus.Get(), 0, nullptr, in.Get(), nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD))
        << "unknown method";
    EXPECT_EQ(c.services->ExecMethod(path.Get(), other.Get(), 0, nullptr, nullptr, nullptr, nullptr),
              Wbem(WBEM_E_INVALID_METHOD_PARAMETERS))
        << "no in-parameters";
    EXPECT_EQ(c.hwClass->GetMethod(L"tova_hw_fun99", 0, unknown.Put(), nullptr), Wbem(WBEM_E_NOT_FOUND));
    EXPECT_FALSE(unknown) << "GetMethod of an unknown method";
}

}  // namespace
