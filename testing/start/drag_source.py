#!/usr/bin/python3
# A GTK 4 window whose label drags the files named on the command line as a
# "text/uri-list", for the start window's drop test.
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402

uris = "".join(Gio.File.new_for_path(path).get_uri() + "\r\n" for path in sys.argv[1:])


def activate(application):
    window = Gtk.ApplicationWindow(application=application, title="Drag Source")
    window.set_default_size(200, 200)
    label = Gtk.Label(label="Drag me")
    label.set_size_request(200, 200)
    source = Gtk.DragSource(actions=Gdk.DragAction.COPY)
    source.connect(
        "prepare",
        lambda *_: Gdk.ContentProvider.new_for_bytes("text/uri-list", GLib.Bytes.new(uris.encode())),
    )
    label.add_controller(source)
    window.set_child(label)
    window.present()


application = Gtk.Application(application_id="org.ardix.test.DragSource",
                              flags=Gio.ApplicationFlags.NON_UNIQUE)
application.connect("activate", activate)
application.run([])
