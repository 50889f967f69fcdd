'''The transfer's hold on the computer against logind, on a private system bus.

    python3 logind_hold_test.py <firmhold_logind_tests>

Runs each case of the GoogleTest program in a process of its own:
  - LogindInhibitor: python-dbusmock's logind on the bus, extended by logind_inhibit_log.py
    to log when an inhibitor's file descriptor is closed;
  - WithoutLogind: a bus without logind, and no bus at all;
  - SilentBus: a "bus" that accepts the connection and never says a word.
'''

import os
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

import dbusmock

here = os.path.dirname(os.path.abspath(__file__))
template = os.path.join(here, 'logind_inhibit_log.py')
program = None


def cases(pattern):
    listing = subprocess.run([program, '--gtest_list_tests', '--gtest_filter=' + pattern],
                             check=True, capture_output=True, text=True).stdout
    suite, found = '', []
    for line in listing.splitlines():
        if not line.startswith(' '):
            suite = line.strip()
        else:
            found.append(suite + line.split('#')[0].strip())
    return found


class GoogleTestCases:
    def run_cases(self, pattern, env):
        names = cases(pattern)
        self.assertTrue(names, f'no case matches {pattern}')
        for name in names:
            with self.subTest(name):
                self.before_case()
                run = subprocess.run([program, '--gtest_filter=' + name], env=env,
                                     capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
                for line in run.stdout.splitlines():
                    if line.startswith('released ') or line.startswith('silent bus: '):
                        print(f'{name}: {line}', file=sys.stderr)


class WithLogind(dbusmock.DBusTestCase, GoogleTestCases):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()

    def before_case(self):
        if getattr(self, 'mock', None):
            self.mock.terminate()
            self.mock.wait()
        self.log = os.path.join(self.work.name, 'inhibitors.log')
        open(self.log, 'w', encoding='utf-8').close()
        self.mock = self.spawn_server_template(template, {'log': self.log}, stdout=subprocess.DEVNULL)[0]

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.mock = None

    def tearDown(self):
        if self.mock:
            self.mock.terminate()
            self.mock.wait()
        self.work.cleanup()

    def test_an_unattended_transfer_holds_one_inhibitor_and_releases_it_at_its_end(self):
        self.run_cases('*LogindInhibitor*', dict(os.environ, FIRMHOLD_INHIBIT_LOG=os.path.join(self.work.name, 'inhibitors.log')))


class BusWithoutLogind(dbusmock.DBusTestCase, GoogleTestCases):
    @classmethod
    def setUpClass(cls):
        cls.start_system_bus()

    def before_case(self):
        pass

    def test_transfers_go_on_as_before(self):
        self.run_cases('*WithoutLogind*', dict(os.environ))


class NoBus(unittest.TestCase, GoogleTestCases):
    def before_case(self):
        pass

    def test_transfers_go_on_as_before(self):
        with tempfile.TemporaryDirectory() as work:
            env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS='unix:path=' + os.path.join(work, 'no-bus'))
            self.run_cases('*WithoutLogind*', env)


class SilentBus(unittest.TestCase, GoogleTestCases):
    '''A socket that accepts every connection and never reads or answers; each connection
    accepted is logged, so that the case knows when its wait on the bus has begun.'''

    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.work.name, 'silent-bus')
        self.log = os.path.join(self.work.name, 'accepted.log')
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(8)
        self.held = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            self.held.append(connection)
            with open(self.log, 'a', encoding='utf-8') as log:
                log.write('accepted\n')

    def tearDown(self):
        self.server.close()
        for connection in self.held:
            connection.close()
        self.work.cleanup()

    def before_case(self):
        open(self.log, 'w', encoding='utf-8').close()

    def test_a_silent_bus_costs_the_transfer_its_deadline_and_a_stop_ends_it_at_once(self):
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS='unix:path=' + self.path, FIRMHOLD_SILENT_BUS_LOG=self.log)
        self.run_cases('*SilentBus*', env)


if __name__ == '__main__':
    program = sys.argv.pop(1)
    unittest.main(verbosity=2)
