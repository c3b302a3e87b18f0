/* fan_curve - a host's fan loop against the simulated board.
 *
 * Every board second: read the CPU package temperature, set the CPU fan's
 * duty from a fan curve, read the fan's speed.  The board clock is frozen
 * and stepped a second at a time, so every run prints the same table.  Then
 * faults are injected into the temperature read (by the export's name,
 * read_ec), to show how a host copes:
 * the read says false, its value is not used, the fan goes to full duty.
 * The registers are the board map's (velmsim.h, the kit's README). */
#include <stdio.h>
#include <velm_wmi.h>
#include <velmsim.h>

enum {
    EC_CPU_TEMPERATURE = 0x50, /* deg C */
    EC_CPU_FAN_DUTY = 0x60,    /* % */
    EC_CPU_FAN_SPEED = 0x62,   /* rpm, big-endian in 0x62-0x63 */
    SAFE_DUTY = 100,
    SECONDS = 12
};

/* 30 deg C and below: 20 %; 50 and above: 100 %; linear between. */
static uint8_t duty_for(uint8_t celsius)
{
    if (celsius <= 30) return 20;
    if (celsius >= 50) return 100;
    return (uint8_t)(20 + (celsius - 30) * 4);
}

static bool read_fan_speed(unsigned* rpm)
{
    static const uint8_t banks[2] = {0, 0}, indexes[2] = {EC_CPU_FAN_SPEED, EC_CPU_FAN_SPEED + 1};
    uint8_t bytes[2];
    if (!burst_read_ec(banks, indexes, 2, bytes)) return false;
    *rpm = (unsigned)bytes[0] << 8 | bytes[1];
    return true;
}

/* One turn of the loop; false when a call failed. */
static bool control_step(int second, uint8_t* celsius, unsigned* rpm)
{
    if (!read_ec(EC_CPU_TEMPERATURE, celsius)) return false;
    const uint8_t duty = duty_for(*celsius);
    if (!write_ec(EC_CPU_FAN_DUTY, duty) || !read_fan_speed(rpm)) return false;
    printf("%4d s  %3u C  %3u %%  %4u rpm\n", second, *celsius, duty, *rpm);
    return true;
}

static int run_fan_loop(void)
{
    uint8_t start_celsius = 0, celsius = 0;
    unsigned start_rpm = 0, rpm = 0;
    puts("time    temp   duty   CPU fan");
    for (int second = 0; second <= SECONDS; ++second) {
        if (!control_step(second, &celsius, &rpm)) {
            fprintf(stderr, "fan_curve: a call failed at %d s\n", second);
            return 1;
        }
        if (second == 0) {
            start_celsius = celsius;
            start_rpm = rpm;
        }
        VelmSim_AdvanceClock(1000);
    }
    if (rpm <= start_rpm || celsius >= start_celsius) {
        fprintf(stderr, "fan_curve: the fan did not follow or the CPU did not cool\n");
        return 1;
    }
    printf("the fan followed its duty from %u to %u rpm; the CPU cooled from %u to %u C\n", start_rpm, rpm,
           start_celsius, celsius);
    return 0;
}

static int survive_faults(void)
{
    static const struct {
        const char* what;
        VelmSimCall call;
        const wchar_t* name;
        VelmSimMode mode;
    } faults[] = {
        {"the firmware method fails", VELMSIM_EXEC_METHOD, L"read_ec", VELMSIM_FAIL},
        {"no out-parameters come back", VELMSIM_EXEC_METHOD, L"read_ec", VELMSIM_EMPTY},
        {"the value comes back as text", VELMSIM_GET, L"Data", VELMSIM_WRONG_TYPE},
    };
    for (size_t i = 0; i < sizeof faults / sizeof faults[0]; ++i) {
        /* By the export's name; a name that matches no call is refused, never silently ignored. */
        if (!VelmSim_Inject(faults[i].call, faults[i].name, faults[i].mode, 0, 1)) {
            fprintf(stderr, "fan_curve: the fault was refused\n");
            return 1;
        }
        uint8_t celsius;
        if (read_ec(EC_CPU_TEMPERATURE, &celsius)) {
            fprintf(stderr, "fan_curve: a read with a fault said true\n");
            return 1;
        }
        /* No temperature: the value is not looked at, the fan runs at full duty. */
        if (!write_ec(EC_CPU_FAN_DUTY, SAFE_DUTY)) return 1;
        printf("fault: %s: read_ec false, no value used, CPU fan to %d %%\n", faults[i].what, SAFE_DUTY);
    }
    return 0;
}

int main(void)
{
    /* Before the first call of the library, which connects once. */
    if (!VelmSim_Activate()) {
        fprintf(stderr, "fan_curve: the simulated firmware could not be activated\n");
        return 2;
    }
    VelmSim_FreezeClock(TRUE);
    const int status = run_fan_loop();
    return status != 0 ? status : survive_faults();
}
