package bridgetest;

import be.kylvarentics.CppInterface.CppInvoker;
import be.kylvarentics.CppInterface.MethodNotFoundException;

/** Static methods the bridge's tests invoke. */
public final class Samples {
    private static int counter = 0;

    private Samples() {
    }

    public static String echo(String text) {
        return text;
    }

    /** Static state: 1, 2, 3... within one runtime. */
    public static String count(String text) {
        return Integer.toString(++counter);
    }

    public static String returnsNull(String text) {
        return null;
    }

    public static String fails(String text) {
        throw new IllegalStateException("boom " + text);
    }

    /** Two program methods, one after the other. */
    public static String callsProgram(String text) {
        String upper = CppInvoker.Invoke("Upper", text);
        String reversed = CppInvoker.Invoke("Reverse", upper);
        return upper + "|" + reversed;
    }

    public static String callsUnknown(String text) {
        try {
            CppInvoker.Invoke("NoSuchMethod", text);
            return "no exception";
        } catch (MethodNotFoundException e) {
            return "caught " + e.getMessage();
        }
    }

    public static String logs(String text) {
        String result = CppInvoker.Invoke("Log", text);
        return result == null ? "null" : result;
    }

    /** Deeper than the runtime's default stack-trace depth of 1024 frames. */
    public static String deepTrace(String text) {
        return Integer.toString(depth(3000));
    }

    private static int depth(int left) {
        if (left == 0)
            return new Throwable().getStackTrace().length;
        return depth(left - 1);
    }
}
