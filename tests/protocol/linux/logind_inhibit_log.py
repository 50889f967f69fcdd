'''logind as python-dbusmock's own template has it, with each inhibitor's taking and
release written to a log, so that a test sees when the taker closes its file descriptor.

Parameter "log": the file that gets one line per event, fields split by tabs:
    taken <CLOCK_MONOTONIC ns> <number> <what> <who> <why> <mode>
    released <CLOCK_MONOTONIC ns> <number>
'''

import os
import time

import dbus
from gi.repository import GLib

from dbusmock import mockobject
from dbusmock.templates import logind as stock
from dbusmock.templates.logind import *  # noqa: F401,F403 (every other method as it is)

BUS_NAME = stock.BUS_NAME
MAIN_OBJ = stock.MAIN_OBJ
MAIN_IFACE = stock.MAIN_IFACE
SYSTEM_BUS = stock.SYSTEM_BUS

log_path = None
taken_count = 0


def load(mock, parameters):
    global log_path
    stock.load(mock, parameters)
    log_path = str(parameters['log'])


def write_log(*fields):
    with open(log_path, 'a', encoding='utf-8') as log:
        log.write('\t'.join(str(f) for f in fields) + '\n')


@dbus.service.method(MAIN_IFACE, in_signature='ssss', out_signature='h')
def Inhibit(_, what, who, why, mode):
    global taken_count
    if not hasattr(mockobject, 'inhibitors'):
        mockobject.inhibitors = []

    taken_count += 1
    number = taken_count
    fd_r, fd_w = os.pipe()
    inhibitor = (what, who, why, mode, 1000, 123456)
    mockobject.inhibitors.append(inhibitor)
    write_log('taken', time.monotonic_ns(), number, what, who, why, mode)

    # The read end hangs up once every copy of the write end is closed: ours goes right
    # after the reply has carried it to the caller, so the caller's close is the release.
    def dropped(fd, _condition):
        write_log('released', time.monotonic_ns(), number)
        os.close(fd)
        mockobject.inhibitors.remove(inhibitor)
        return False

    GLib.unix_fd_add_full(GLib.PRIORITY_HIGH, fd_r, GLib.IO_HUP, dropped)
    GLib.idle_add(os.close, fd_w)
    return fd_w
