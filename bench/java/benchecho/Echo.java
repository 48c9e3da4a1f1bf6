package benchecho;

/** The static method the Java bridge's benchmark invokes. */
public final class Echo {
    private Echo() {
    }

    public static String echo(String text) {
        return text;
    }
}
