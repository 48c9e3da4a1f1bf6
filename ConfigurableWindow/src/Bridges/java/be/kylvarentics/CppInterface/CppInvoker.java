package be.kylvarentics.CppInterface;

/**
 * The way back from Java code to the program that runs it through the bridge. Invoke is
 * implemented by the program's helper process; it serves only the thread of the running
 * invocation.
 */
public final class CppInvoker {
    private CppInvoker() {
    }

    /**
     * Calls the program method registered as methodName with argument and returns its
     * result. The name "Log" writes argument to the bridge's log and returns null. A method
     * the program does not know, or an exchange that fails, throws MethodNotFoundException.
     */
    public static native String Invoke(String methodName, String argument);
}
