// Exclusive use of the adapter among users who are not root, as on a desktop: the library's
// flock and the driver's TIOCEXCL (which a pseudo-terminal never gets), and the device's access
// rights.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "guest_support.h"
#include "open_failure_text.h"
#include "rs232.h"

namespace korvel::usb {
namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kOtherUser = 1001;
constexpr gid_t kDialout = 20;  // Debian's group for serial devices

// OPENCOM's result, OPENFAILURE's code and detail: "0 3 holder".
std::string OpenAndTell() {
    const std::int16_t opened = OpenCom1(9600);
    const auto [code, detail] = Com1Failure();
    return std::to_string(opened) + " " + std::to_string(code) + " " + detail;
}

class AdapterAccess : public AdapterTest {
protected:
    void SetUp() override {
        AdapterTest::SetUp();
        // As udev leaves a serial device on Debian.
        ASSERT_EQ(chown(kAdapter, 0, kDialout), 0);
        ASSERT_EQ(chmod(kAdapter, 0660), 0);
    }
};

TEST_F(AdapterAccess, ASecondOpenIsRefusedWithTheHolderNamedUntilTheHolderIsKilled) {
    OtherUser holder(
        kUser, kDialout, {kDialout},
        [] {
            prctl(PR_SET_NAME, "korvel-holder");
            return std::to_string(OpenCom1(9600));
        },
        true);
    ASSERT_EQ(holder.Report(), "1");

    // Another user is kept out by the driver's exclusive mode already, root by the flock.
    EXPECT_EQ(OtherUser(kOtherUser, kDialout, {kDialout}, OpenAndTell, false).Report(),
              "0 3 korvel-holder");
    EXPECT_EQ(OpenAndTell(), "0 3 korvel-holder");
    EXPECT_EQ(core::OpenFailureText({core::OpenFailureReason::kHeld, "korvel-holder"}),
              "Port používá jiný program (korvel-holder)");

    holder.Kill();
    EXPECT_EQ(OtherUser(kOtherUser, kDialout, {kDialout}, OpenAndTell, false).Report(), "1 0 ");
}

TEST_F(AdapterAccess, AUserOutsideTheDevicesGroupIsDeniedAccess) {
    const std::string told = OtherUser(kOtherUser, kOtherUser, {}, OpenAndTell, false).Report();
    EXPECT_EQ(told, "0 2 dialout");
    EXPECT_EQ(core::OpenFailureText({core::OpenFailureReason::kPermission, "dialout"}),
              "Přístup odepřen: uživatel není ve skupině dialout");
}

}  // namespace
}  // namespace korvel::usb
