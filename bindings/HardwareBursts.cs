// HardwareBursts.cs - the bursts of Velm.Wmi.Hardware: many registers in one
// firmware call, their arrays checked before the library sees them.
using System;

namespace Velm.Wmi
{
public static partial class Hardware
{
    // Bursts: element i is (banks[i] or ldns[i], indices[i]) and, for a write, data[i]; one firmware call.
    // Without a count the three arrays are of one length, the element count; with one, each holds at
    // least count elements.

    /// <summary>Reads the hardware-monitor registers (banks[i], indices[i]) into data[i] in one firmware call
    /// (<c>burst_read_hwm</c>); the three arrays are of one length. On false data is left as passed.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadHwm(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Call(() => Native.burst_read_hwm(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstReadHwm(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadHwm(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Call(() => Native.burst_read_hwm(banks, indices, n, data));
    }

    /// <summary>Writes data[i] to the hardware-monitor registers (banks[i], indices[i]) in one firmware call
    /// (<c>burst_write_hwm</c>); the three arrays are of one length.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteHwm(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Call(() => Native.burst_write_hwm(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstWriteHwm(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteHwm(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Call(() => Native.burst_write_hwm(banks, indices, n, data));
    }

    /// <summary>Reads the embedded-controller registers (banks[i], indices[i]) into data[i] in one firmware
    /// call (<c>burst_read_ec</c>); the three arrays are of one length. On false data is left as passed.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadEc(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Call(() => Native.burst_read_ec(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstReadEc(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadEc(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Call(() => Native.burst_read_ec(banks, indices, n, data));
    }

    /// <summary>Writes data[i] to the embedded-controller registers (banks[i], indices[i]) in one firmware
    /// call (<c>burst_write_ec</c>); the three arrays are of one length.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteEc(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Call(() => Native.burst_write_ec(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstWriteEc(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteEc(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Call(() => Native.burst_write_ec(banks, indices, n, data));
    }

    /// <summary>Reads the Super I/O registers (ldns[i], indices[i]) into data[i] in one firmware call
    /// (<c>burst_read_sio</c>); the three arrays are of one length. On false data is left as passed.</summary>
    /// <param name="ldns">The logical device of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="ldns"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadSio(byte[] ldns, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(ldns, nameof(ldns), indices, data);
        return Call(() => Native.burst_read_sio(ldns, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstReadSio(byte[], byte[], byte[])"/>.</summary>
    /// <param name="ldns">The logical device of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="ldns"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadSio(byte[] ldns, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(ldns, nameof(ldns), indices, data, count);
        return Call(() => Native.burst_read_sio(ldns, indices, n, data));
    }

    /// <summary>Writes data[i] to the Super I/O registers (ldns[i], indices[i]) in one firmware call
    /// (<c>burst_write_sio</c>); the three arrays are of one length.</summary>
    /// <param name="ldns">The logical device of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="ldns"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteSio(byte[] ldns, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(ldns, nameof(ldns), indices, data);
        return Call(() => Native.burst_write_sio(ldns, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of <see cref="TryBurstWriteSio(byte[], byte[], byte[])"/>.</summary>
    /// <param name="ldns">The logical device of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="ldns"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteSio(byte[] ldns, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(ldns, nameof(ldns), indices, data, count);
        return Call(() => Native.burst_write_sio(ldns, indices, n, data));
    }


    // Threaded: the library's threaded burst export, whose worker is in the MTA, called from the calling thread.

    /// <summary><see cref="TryBurstReadHwm(byte[], byte[], byte[])"/> on a worker thread of the library
    /// (<c>burst_read_hwm_thread</c>).</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadHwmThreaded(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Threaded(() => Native.burst_read_hwm_thread(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of
    /// <see cref="TryBurstReadHwmThreaded(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadHwmThreaded(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Threaded(() => Native.burst_read_hwm_thread(banks, indices, n, data));
    }

    /// <summary><see cref="TryBurstWriteHwm(byte[], byte[], byte[])"/> on a worker thread of the library
    /// (<c>burst_write_hwm_thread</c>).</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteHwmThreaded(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Threaded(() => Native.burst_write_hwm_thread(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of
    /// <see cref="TryBurstWriteHwmThreaded(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteHwmThreaded(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Threaded(() => Native.burst_write_hwm_thread(banks, indices, n, data));
    }

    /// <summary><see cref="TryBurstReadEc(byte[], byte[], byte[])"/> on a worker thread of the library
    /// (<c>burst_read_ec_thread</c>).</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadEcThreaded(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Threaded(() => Native.burst_read_ec_thread(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of
    /// <see cref="TryBurstReadEcThreaded(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">Receives the values, filled only on true and otherwise left as passed.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstReadEcThreaded(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Threaded(() => Native.burst_read_ec_thread(banks, indices, n, data));
    }

    /// <summary><see cref="TryBurstWriteEc(byte[], byte[], byte[])"/> on a worker thread of the library
    /// (<c>burst_write_ec_thread</c>).</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentException">The arrays differ in length; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteEcThreaded(byte[] banks, byte[] indices, byte[] data)
    {
        uint count = CheckBurst(banks, nameof(banks), indices, data);
        return Threaded(() => Native.burst_write_ec_thread(banks, indices, count, data));
    }

    /// <summary>The first <paramref name="count"/> elements of
    /// <see cref="TryBurstWriteEcThreaded(byte[], byte[], byte[])"/>.</summary>
    /// <param name="banks">The bank of each element.</param>
    /// <param name="indices">The register index of each element.</param>
    /// <param name="data">The values to write.</param>
    /// <param name="count">How many elements, from the first, to transfer; each array holds at least that many.</param>
    /// <returns>True when the firmware carried out the request; false when the interface is not usable or the request failed.</returns>
    /// <exception cref="ArgumentNullException"><paramref name="banks"/>, <paramref name="indices"/> or <paramref name="data"/> is null; nothing is called.</exception>
    /// <exception cref="ArgumentOutOfRangeException"><paramref name="count"/> is negative; nothing is called.</exception>
    /// <exception cref="ArgumentException"><paramref name="count"/> is larger than an array; nothing is called.</exception>
    /// <exception cref="DllNotFoundException">VELM_WMI.dll is not found beside the process or on its path.</exception>
    /// <exception cref="BadImageFormatException">VELM_WMI.dll is of the other width than the process.</exception>
    public static bool TryBurstWriteEcThreaded(byte[] banks, byte[] indices, byte[] data, int count)
    {
        uint n = CheckBurst(banks, nameof(banks), indices, data, count);
        return Threaded(() => Native.burst_write_ec_thread(banks, indices, n, data));
    }

    static uint CheckBurst(byte[] first, string firstName, byte[] indices, byte[] data)
    {
        CheckNotNull(first, firstName, indices, data);
        if (indices.Length != first.Length || data.Length != first.Length)
            throw new ArgumentException(firstName + ", indices and data differ in length (" + first.Length + ", " +
                                        indices.Length + ", " + data.Length + ")");
        return (uint)first.Length;
    }

    static uint CheckBurst(byte[] first, string firstName, byte[] indices, byte[] data, int count)
    {
        CheckNotNull(first, firstName, indices, data);
        if (count < 0) throw new ArgumentOutOfRangeException(nameof(count), count, "a count cannot be negative");
        CheckHolds(first, firstName, count);
        CheckHolds(indices, nameof(indices), count);
        CheckHolds(data, nameof(data), count);
        return (uint)count;
    }

    static void CheckNotNull(byte[] first, string firstName, byte[] indices, byte[] data)
    {
        if (first == null) throw new ArgumentNullException(firstName);
        if (indices == null) throw new ArgumentNullException(nameof(indices));
        if (data == null) throw new ArgumentNullException(nameof(data));
    }

    static void CheckHolds(byte[] array, string name, int count)
    {
        if (count > array.Length)
            throw new ArgumentException("count " + count + " is larger than " + name + " (" + array.Length + ")", name);
    }
}
}
