// The smallest .NET Framework host: the project around it is what is tested.
static class Host
{
    static void Main()
    {
    }
}
