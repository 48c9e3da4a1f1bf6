#include "ConfigurableWindow/src/Element/Sizer/ToolkitChildList.h"

#if KYL_TOOLKIT_CHILD_LIST

#include <atomic>

#include <gtk/gtk.h>

// The toolkit's client-area widget, a GtkFixed subclass, as declared in its 3.2 sources
// (include/wx/gtk/private/win_gtk.h, not installed). The type and the functions are exported
// by the toolkit's core library; the layout is checked against the registered type at run time.
// Only the members used here are declared; the data members are all of them, in order.
struct WXDLLIMPEXP_CORE wxPizza {
    static GType type();
    void put(GtkWidget* widget, int x, int y, int width, int height);

    GtkFixed m_fixed;
    GList* m_children;
    int m_scroll_x;
    int m_scroll_y;
    int m_windowStyle;
};

namespace ConfigurableWindow {

namespace {

// One record of wxPizza::m_children (src/gtk/win_gtk.cpp): made with new, freed by the
// toolkit with delete when the widget leaves.
struct PizzaChild {
    GtkWidget* widget;
    int x, y, width, height;
};

// GtkFixed's private part in GTK 3 (gtk/gtkfixed.c): the list of GtkFixedChild records, made
// with g_new and freed with g_free. Its order is the drawing and focus order.
struct FixedPrivate {
    GList* children;
};

std::atomic<bool> enabled{true};

const char kListKey[] = "kyl-toolkit-child-list";

GList*& FixedChildren(wxPizza* pizza)
{
    return reinterpret_cast<FixedPrivate*>(pizza->m_fixed.priv)->children;
}

// True when `widget` is a client area laid out as mirrored above.
bool IsMirroredPizza(GtkWidget* widget)
{
    static const bool layoutMatches = [] {
        if (gtk_get_major_version() != 3)
            return false;
        GTypeQuery pizza;
        g_type_query(wxPizza::type(), &pizza);
        GTypeQuery fixed;
        g_type_query(GTK_TYPE_FIXED, &fixed);
        return pizza.instance_size == sizeof(wxPizza) && fixed.instance_size == sizeof(GtkFixed);
    }();
    return layoutMatches && widget != nullptr && G_TYPE_CHECK_INSTANCE_TYPE(widget, wxPizza::type()) &&
           GTK_FIXED(widget)->priv != nullptr;
}

// Appends a node holding `data` to the list `head` whose last node is `tail` (null for an empty
// list); returns the new last node.
GList* AppendAfter(GList*& head, GList* tail, gpointer data)
{
    GList* node = g_list_alloc();
    node->data = data;
    node->next = nullptr;
    node->prev = tail;
    if (tail == nullptr)
        head = node;
    else
        tail->next = node;
    return node;
}

// Makes `node` the head of the list `head`..`tail` (nodes before it move behind the tail),
// keeping the cyclic order; `tail` follows.
void RotateTo(GList*& head, GList*& tail, GList* node)
{
    if (node == head)
        return;
    GList* before = node->prev;
    before->next = nullptr;
    tail->next = head;
    head->prev = tail;
    node->prev = nullptr;
    tail = before;
    head = node;
}

}  // namespace

// A kept tail is known to be a live node of its list while no child has left or been added by
// another road since it was kept: the panel's add and remove signals count those.
struct ToolkitChildList::Native {
    wxWindow* panel = nullptr;
    GtkWidget* widget = nullptr;
    wxPizza* pizza = nullptr;  // null: the toolkit's own road
    GList* wxTail = nullptr;
    GList* gtkTail = nullptr;
    uint64_t generation = 0;
    uint64_t tailsGeneration = ~uint64_t{0};
    gulong added = 0;
    gulong removed = 0;
    guint addSignal = 0;
    guint removeSignal = 0;

    static void Changed(GtkContainer*, GtkWidget*, gpointer data) { ++static_cast<Native*>(data)->generation; }

    // The last node of `head`, from the kept `tail` when it may be trusted.
    GList* Last(GList* head, GList* tail) const
    {
        if (head == nullptr)
            return nullptr;
        // Within the panel's add or remove signal the lists may have changed before the count.
        const GSignalInvocationHint* hint = g_signal_get_invocation_hint(widget);
        const bool changing = hint != nullptr && (hint->signal_id == addSignal || hint->signal_id == removeSignal);
        if (tail == nullptr || tailsGeneration != generation || changing)
            return g_list_last(head);
        return tail->next != nullptr ? g_list_last(tail) : tail;
    }

    // Both tails found again where they may not be trusted, and trusted from now on.
    void KeepTails()
    {
        wxTail = Last(pizza->m_children, wxTail);
        gtkTail = Last(FixedChildren(pizza), gtkTail);
        tailsGeneration = generation;
    }
};

ToolkitChildList::ToolkitChildList(wxWindow* panel) : m_native(std::make_unique<Native>())
{
    m_native->panel = panel;
    GtkWidget* area = panel->m_wxwindow;
    if (!enabled || !IsMirroredPizza(area))
        return;
    m_native->widget = area;
    m_native->pizza = reinterpret_cast<wxPizza*>(area);
    m_native->addSignal = g_signal_lookup("add", GTK_TYPE_CONTAINER);
    m_native->removeSignal = g_signal_lookup("remove", GTK_TYPE_CONTAINER);
    m_native->added = g_signal_connect(area, "add", G_CALLBACK(Native::Changed), m_native.get());
    m_native->removed = g_signal_connect(area, "remove", G_CALLBACK(Native::Changed), m_native.get());
    g_object_set_data(G_OBJECT(area), kListKey, this);
}

ToolkitChildList::~ToolkitChildList()
{
    if (m_native->pizza != nullptr) {
        g_signal_handler_disconnect(m_native->widget, m_native->added);
        g_signal_handler_disconnect(m_native->widget, m_native->removed);
        g_object_set_data(G_OBJECT(m_native->widget), kListKey, nullptr);
    }
}

void ToolkitChildList::SetEnabled(bool on)
{
    enabled = on;
}

void ToolkitChildList::Append(wxWindowGTK* child)
{
    Native& native = *m_native;
    // Off the fast road this is wxWindowGTK::AddChildGTK, which is private to the toolkit.
    wxCHECK_RET(native.panel->m_wxwindow != nullptr, "Cannot add a child to a window without a client area");
    auto* pizza = reinterpret_cast<wxPizza*>(native.panel->m_wxwindow);
    child->m_x += pizza->m_scroll_x;
    child->m_y += pizza->m_scroll_y;
    GtkWidget* widget = child->m_widget;
    // The toolkit's road where the lists are not ours to keep, and for a widget that has a
    // parent already (GTK refuses that one with a warning).
    if (native.pizza == nullptr || gtk_widget_get_parent(widget) != nullptr) {
        pizza->put(widget, child->m_x, child->m_y, child->m_width, child->m_height);
        ++native.generation;
        return;
    }
    // wxPizza::put: a top-level widget is not given to GTK's list.
    if (!gtk_widget_is_toplevel(widget)) {
        // gtk_fixed_put: the parent is set before the record is listed.
        GtkFixedChild* fixed = g_new(GtkFixedChild, 1);
        fixed->widget = widget;
        fixed->x = 0;
        fixed->y = 0;
        gtk_widget_set_parent(widget, native.widget);
        GList*& head = FixedChildren(pizza);
        native.gtkTail = AppendAfter(head, native.Last(head, native.gtkTail), fixed);
    } else {
        native.gtkTail = native.Last(FixedChildren(pizza), native.gtkTail);
    }
    auto* record = new PizzaChild{widget, child->m_x, child->m_y, child->m_width, child->m_height};
    native.wxTail = AppendAfter(pizza->m_children, native.Last(pizza->m_children, native.wxTail), record);
    // A pass under way sees the list changed; the tails just found hold.
    native.tailsGeneration = ++native.generation;
}

ToolkitChildList::Placement::~Placement()
{
    if (!Holds())
        return;
    Native& native = *m_list->m_native;
    GList* head = static_cast<GList*>(m_head);
    RotateTo(head, native.wxTail, static_cast<GList*>(m_originalHead));
    native.pizza->m_children = head;
}

bool ToolkitChildList::Placement::Holds() const
{
    if (m_list == nullptr)
        return false;
    const Native& native = *m_list->m_native;
    return native.generation == m_generation && native.pizza->m_children == m_head;
}

void ToolkitChildList::Placement::Before(wxWindow* child)
{
    m_placed = false;
    if (!m_started) {
        m_started = true;
        m_panel = child->GetParent();
        if (m_panel == nullptr || m_panel->m_wxwindow == nullptr)
            return;
        auto* list = static_cast<ToolkitChildList*>(g_object_get_data(G_OBJECT(m_panel->m_wxwindow), kListKey));
        if (list == nullptr)
            return;
        Native& native = *list->m_native;
        GList* head = native.pizza->m_children;
        if (head == nullptr)
            return;
        native.KeepTails();
        m_list = list;
        m_originalHead = m_head = head;
        m_generation = native.generation;
    }
    if (child->GetParent() != m_panel || !Holds())
        return;
    Native& native = *m_list->m_native;
    GtkWidget* widget = child->m_widget;
    GList* head = static_cast<GList*>(m_head);
    GList* node = head;
    while (node != nullptr && static_cast<PizzaChild*>(node->data)->widget != widget)
        node = node->next;
    if (node == nullptr)
        return;
    RotateTo(head, native.wxTail, node);
    native.pizza->m_children = head;
    m_head = head;
    m_placed = true;
}

void ToolkitChildList::Placement::After()
{
    if (!m_placed || !Holds())
        return;
    m_placed = false;
    Native& native = *m_list->m_native;
    GList* head = static_cast<GList*>(m_head);
    if (head->next == nullptr)
        return;
    RotateTo(head, native.wxTail, head->next);
    native.pizza->m_children = head;
    m_head = head;
}

}  // namespace ConfigurableWindow

#else

namespace ConfigurableWindow {

struct ToolkitChildList::Native {};

ToolkitChildList::ToolkitChildList(wxWindow*) {}
ToolkitChildList::~ToolkitChildList() = default;
void ToolkitChildList::SetEnabled(bool) {}
ToolkitChildList::Placement::~Placement() = default;
bool ToolkitChildList::Placement::Holds() const { return false; }
void ToolkitChildList::Placement::Before(wxWindow*) {}
void ToolkitChildList::Placement::After() {}

}  // namespace ConfigurableWindow

#endif
