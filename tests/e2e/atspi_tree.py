"""Reads the program's accessible tree over AT-SPI (used by accessibility.sh).

Usage: atspi_tree.py CHECK [ARGS...]
  wait-window TITLE         waits until a window with that name is in the tree
  check WINDOW_TITLE        checks that window's tree against the table below
  press-link WINDOW NAME    runs the first action of the link named NAME
  toggle-radio WINDOW NAME  runs the action of the radio item NAME and prints
                            the names the status bar announced meanwhile
Exits 1 with the differences found.
"""
import sys
import time

import pyatspi

APP = "TesselCD"


def app():
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        for a in desktop:
            if a is not None and a.name == APP:
                return a
        time.sleep(0.1)
    sys.exit("FAIL: the program is not on the AT-SPI bus")


def window(title):
    for _ in range(100):
        for w in app():
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        time.sleep(0.1)
    sys.exit(f'FAIL: no window "{title}" in the accessible tree')


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def role(node):
    return node.getRoleName()


def states(node):
    s = node.getState()
    return {pyatspi.stateToString(x) for x in s.getStates()}


def actions(node):
    try:
        a = node.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def text_of(node):
    try:
        t = node.queryText()
    except NotImplementedError:
        return None
    return t.getText(0, -1)


problems = []


def expect(what, got, want):
    if got != want:
        problems.append(f"{what}: {got!r}, expected {want!r}")


def find(root, role_name, name):
    for n in walk(root):
        if role(n) == role_name and n.name == name:
            return n
    problems.append(f'no {role_name} "{name}"')
    return None


def check_button(root, name, description=None):
    b = find(root, "push button", name)
    if b is None:
        return
    if not actions(b):
        problems.append(f'button "{name}" has no action')
    if description is not None:
        expect(f'button "{name}" description', b.description, description)


def check_radio_group(root, caption, items, checked):
    group = None
    for n in walk(root):
        if n.name == caption and role(n) in ("panel", "grouping"):
            group = n
    if group is None:
        problems.append(f'no group "{caption}"')
        return
    got = [(role(c), c.name) for c in group if c is not None]
    expect(f'items of "{caption}"', got, [("radio button", i) for i in items])
    for c in group:
        if c is not None and role(c) == "radio button":
            expect(f'"{c.name}" checked', "checked" in states(c), c.name == checked)


def check_list(root, name, first_items):
    lst = find(root, "list", name)
    if lst is None:
        return
    items = [c for c in lst if c is not None and role(c) == "list item"]
    expect(f'first items of "{name}"', [c.name for c in items[: len(first_items)]], first_items)
    return items


def check_memo(root, name, editable, contains):
    m = find(root, "text", name)
    if m is None:
        return
    expect(f'memo "{name}" editable', "editable" in states(m), editable)
    body = text_of(m) or ""
    if contains not in body:
        problems.append(f'memo "{name}" text {body!r} lacks {contains!r}')


def check_form(title, role_name, modal):
    w = window(title)
    expect(f'"{title}" role', role(w), role_name)
    expect(f'"{title}" modal', "modal" in states(w), modal)
    return w


def check(title):
    if title == "TesselCD":
        w = check_form(title, "frame", False)
        for caption in ("Report", "Viewer", "Photos", "Database", "Readme", "About", "Explore CD", "Exit"):
            check_button(w, caption)
        check_button(w, "Go to veltra.example.org", "http://veltra.example.org/")
    elif title == "About TesselCD":
        w = check_form(title, "dialog", True)
        check_button(w, "Ok")
        links = {
            "cd@veltra.example.org": "mailto:cd@veltra.example.org",
            "geo@veltra.example.org": "mailto:geo@veltra.example.org",
            "http://veltra.example.org": "http://veltra.example.org",
            "sales@veltra.example.org": "mailto:sales@veltra.example.org",
            "http://tessel.example.org": "http://tessel.example.org",
        }
        for caption, address in links.items():
            link = find(w, "link", caption)
            if link is not None:
                expect(f'link "{caption}" description', link.description.strip(), address)
                if not actions(link):
                    problems.append(f'link "{caption}" has no action')
    elif title == "Publications":
        w = check_form(title, "dialog", True)
        for caption in ("Open", "Cancel", "Install Acrobat Reader"):
            check_button(w, caption)
        check_radio_group(w, "Publication Type", ["Bulletins", "Open Files", "Vorn Papers", "Figures"], "Bulletins")
        check_radio_group(w, "Author", ["Mara Quist", "Olev Sande"], "Mara Quist")
        check_memo(w, "Note", True, "Acrobat Reader required")
        find(w, "list", "Publications")
    elif title == "Databases - Browse Field Data":
        w = check_form(title, "dialog", True)
        for caption in ("Open", "Exit"):
            check_button(w, caption)
        check_memo(w, "Note", True, "Access and Excel")
        bar = None
        for n in walk(w):
            if role(n) == "status bar":
                bar = n
        if bar is None:
            problems.append("no status bar")
        elif not bar.name:
            problems.append("the status bar has no text")
    elif title == "Photo Gallery":
        w = check_form(title, "dialog", True)
        check_button(w, "Exit")
        check_radio_group(w, "Categories", ["Drill Core", "Outcrop", "Hand Sample", "Structure", "Miscellaneous"], "Drill Core")
        check_memo(w, "Caption", True, "")
        items = check_list(w, "Pictures", []) or []
        if not items:
            problems.append('the list "Pictures" has no items')
        picture = None
        for n in walk(w):
            if role(n) == "image":
                picture = n
        if picture is None:
            problems.append("no image")
        else:
            selected = [i.name for i in items if "selected" in states(i)]
            if selected:
                expect("picture name", picture.name, selected[0])
                caption = find(w, "text", "Caption")
                if caption is not None:
                    expect("picture description", picture.description, (text_of(caption) or "").strip())
            elif picture.name:
                problems.append(f"picture named {picture.name!r} while no list item is selected")
    elif title == "ArcExplorer Setup":
        w = check_form(title, "dialog", True)
        check_button(w, "Install ArcExplorer")
        check_memo(w, "Note", True, "Shapefiles")
    elif title == "File Error":
        w = window(title)
        expect('"File Error" role', role(w), "alert")
        texts = [text_of(n) or n.name for n in walk(w) if role(n) in ("label", "text", "static")]
        if not any("File to open does not exist" in (t or "") for t in texts):
            problems.append(f'the "File Error" box does not read its text: {texts!r}')
    else:
        sys.exit(f"unknown window {title}")


def toggle_radio(title, name):
    from gi.repository import GLib

    item = find(window(title), "radio button", name)
    if item is None:
        sys.exit(f'FAIL: no radio button "{name}"')
    announced = []

    def changed(event):
        if event.source is not None and role(event.source) == "status bar":
            announced.append(event.source.name)

    pyatspi.Registry.registerEventListener(changed, "object:property-change:accessible-name")
    item.queryAction().doAction(0)
    loop = GLib.MainLoop()
    GLib.timeout_add(1500, loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(changed, "object:property-change:accessible-name")
    if "checked" not in states(item):
        sys.exit(f'FAIL: "{name}" is not checked after its action')
    for text in announced:
        print(text)


def main():
    what = sys.argv[1]
    if what == "wait-window":
        window(sys.argv[2])
        return
    if what == "check":
        check(sys.argv[2])
    elif what == "press-button":
        button = find(window(sys.argv[2]), "push button", sys.argv[3])
        if button is not None:
            button.queryAction().doAction(0)
        if not problems:
            return
    elif what == "press-link":
        link = find(window(sys.argv[2]), "link", sys.argv[3])
        if link is not None:
            link.queryAction().doAction(0)
        if not problems:
            return
    elif what == "toggle-radio":
        toggle_radio(sys.argv[2], sys.argv[3])
        return
    elif what == "picture-name":
        for n in walk(window(sys.argv[2])):
            if role(n) == "image":
                print(n.name)
        return
    elif what == "status-text":
        for n in walk(window(sys.argv[2])):
            if role(n) == "status bar":
                print(n.name)
        return
    if problems:
        for p in problems:
            print("FAIL:", p, file=sys.stderr)
        sys.exit(1)
    print(f"ok: {sys.argv[2]}")


main()
