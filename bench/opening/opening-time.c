/* Times a window's opening on an X screen: moves the pointer to X,Y, clicks there through
 * XTest (or double-clicks: the time counts from the second press) and watches the root
 * window's damage. It prints the milliseconds from the press to the first and to the last
 * change of the screen; the screen counts as settled once no change came for the quiet time
 * (500 ms), and the wait gives up after the limit (10 s).
 *
 *   gcc -O2 -o opening-time bench/opening/opening-time.c -lX11 -lXtst -lXdamage
 *   DISPLAY=:177 ./opening-time [-2] [-q MS] [-l MS] [-v] X Y   click (-2: double-click)
 *   DISPLAY=:177 ./opening-time -s [-q MS] [-l MS]              wait for the screen to settle
 *
 * Output, one line: "first F last L changes N rect WxH+X+Y" (F = -1 when nothing changed;
 * rect: the last change's rectangle). Exit status 0, 2 when the screen never settled within
 * the limit, 1 on a usage or X error. -v prints every change to stderr.
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct watch {
    Display *dpy;
    int damage_event;
    double start;
    double first;
    double last;
    int changes;
    XRectangle rect;
    int verbose;
};

/* Reads the damage reports already queued; returns how many arrived. */
static int drain(struct watch *w, int record)
{
    int seen = 0;
    while (XPending(w->dpy) > 0) {
        XEvent ev;
        XNextEvent(w->dpy, &ev);
        if (ev.type != w->damage_event + XDamageNotify)
            continue;
        const XDamageNotifyEvent *d = (const XDamageNotifyEvent *)&ev;
        ++seen;
        if (!record)
            continue;
        double t = now_ms() - w->start;
        if (w->changes == 0)
            w->first = t;
        w->last = t;
        w->rect = d->area;
        ++w->changes;
        if (w->verbose)
            fprintf(stderr, "%8.1f ms  %ux%u+%d+%d\n", t, d->area.width, d->area.height,
                    d->area.x, d->area.y);
    }
    return seen;
}

/* Waits until no change came for quiet_ms, or limit_ms passed since w->start. */
static int settle(struct watch *w, int quiet_ms, int limit_ms)
{
    double quiet_from = now_ms();
    for (;;) {
        if (drain(w, 1) > 0)
            quiet_from = now_ms();
        double t = now_ms();
        if (t - quiet_from >= quiet_ms)
            return 0;
        if (t - w->start >= limit_ms)
            return 2;
        double wait = quiet_ms - (t - quiet_from);
        double left = limit_ms - (t - w->start);
        if (left < wait)
            wait = left;
        struct pollfd p = { ConnectionNumber(w->dpy), POLLIN, 0 };
        int timeout = (int)wait + 1;
        if (poll(&p, 1, timeout) < 0 && errno != EINTR) {
            perror("poll");
            return 1;
        }
        /* XPending reads what poll saw arrive. */
    }
}

static void usage(void)
{
    fprintf(stderr, "usage: opening-time [-2] [-q MS] [-l MS] [-v] X Y\n"
                    "       opening-time -s [-q MS] [-l MS] [-v]\n");
    exit(1);
}

static int parse_ms(const char *s)
{
    char *end;
    long v = strtol(s, &end, 10);
    if (*s == '\0' || *end != '\0' || v <= 0 || v > 600000)
        usage();
    return (int)v;
}

int main(int argc, char **argv)
{
    int twice = 0, settle_only = 0, quiet_ms = 500, limit_ms = 10000, verbose = 0;
    int opt;
    while ((opt = getopt(argc, argv, "2sq:l:v")) != -1) {
        switch (opt) {
        case '2': twice = 1; break;
        case 's': settle_only = 1; break;
        case 'q': quiet_ms = parse_ms(optarg); break;
        case 'l': limit_ms = parse_ms(optarg); break;
        case 'v': verbose = 1; break;
        default: usage();
        }
    }
    int x = 0, y = 0;
    if (settle_only) {
        if (optind != argc || twice)
            usage();
    } else {
        if (argc - optind != 2)
            usage();
        char *end;
        x = (int)strtol(argv[optind], &end, 10);
        if (*end != '\0')
            usage();
        y = (int)strtol(argv[optind + 1], &end, 10);
        if (*end != '\0')
            usage();
    }

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "opening-time: cannot open display %s\n", XDisplayName(NULL));
        return 1;
    }
    int damage_event, damage_error, xtest_event, xtest_error, major, minor;
    if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) {
        fprintf(stderr, "opening-time: the X server has no DAMAGE extension\n");
        return 1;
    }
    if (!XTestQueryExtension(dpy, &xtest_event, &xtest_error, &major, &minor)) {
        fprintf(stderr, "opening-time: the X server has no XTEST extension\n");
        return 1;
    }
    Window root = DefaultRootWindow(dpy);
    Damage damage = XDamageCreate(dpy, root, XDamageReportRawRectangles);
    XSync(dpy, False);

    struct watch w;
    memset(&w, 0, sizeof w);
    w.dpy = dpy;
    w.damage_event = damage_event;
    w.first = -1;
    w.last = -1;
    w.verbose = verbose;
    /* The server reports the whole root once as the damage object is made. */
    drain(&w, 0);

    if (!settle_only) {
        /* The pointer's arrival (hover highlights) is not part of the opening. */
        XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
        XSync(dpy, False);
        struct watch before = w;
        before.verbose = 0;
        before.start = now_ms();
        settle(&before, 150, 2000);
        if (twice) {
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XSync(dpy, False);
            struct timespec gap = { 0, 80 * 1000000L };
            nanosleep(&gap, NULL);
            XSync(dpy, False);
            drain(&w, 0);
        }
        w.start = now_ms();
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
    } else {
        w.start = now_ms();
    }

    int status = settle(&w, quiet_ms, limit_ms);
    if (status == 1)
        return 1;
    printf("first %.1f last %.1f changes %d rect %ux%u+%d+%d%s\n", w.first, w.last, w.changes,
           w.rect.width, w.rect.height, w.rect.x, w.rect.y, status == 2 ? " unsettled" : "");
    XDamageDestroy(dpy, damage);
    XCloseDisplay(dpy);
    return status;
}
