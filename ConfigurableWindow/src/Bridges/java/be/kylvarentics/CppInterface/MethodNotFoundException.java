package be.kylvarentics.CppInterface;

/** Thrown by CppInvoker.Invoke when the program did not carry the call out; the message is the method's name. */
public class MethodNotFoundException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    public MethodNotFoundException(String methodName) {
        super(methodName);
    }
}
