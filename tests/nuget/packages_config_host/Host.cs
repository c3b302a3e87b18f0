// The smallest .NET Framework host of the package: the project around it is
// what is tested, and that it compiles against the package's assembly.
static class Host
{
    static void Main()
    {
        byte temperature;
        System.Console.WriteLine(Velm.Wmi.Hardware.TryReadEc(0x50, out temperature));
    }
}
