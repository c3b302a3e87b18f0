#include "sim/firmware_client.h"

namespace {

// The process's COM, as a host of the library sets it up.
class ComApartment : public testing::Environment {
public:
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                             nullptr, EOAC_NONE, nullptr);
    }
    void TearDown() override { CoUninitialize(); }
};
testing::Environment* const kComApartment = testing::AddGlobalTestEnvironment(new ComApartment);

}  // namespace
