#!/usr/bin/python3
"""zytool serve on a free port of 127.0.0.1: answers equal to zytool --json, errors, the token,
parallel clients, and clients that send too much or too slowly.

usage: serve_test.py ZYTOOL DATABASE
"""
import concurrent.futures
import http.client
import json
import os
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

ZYTOOL = DATABASE = None
HOST = '127.0.0.1'


class Service:
    """zytool serve on a folder, listening on a free port; stopped on close()."""

    def __init__(self, folder, *extra):
        self.proc = subprocess.Popen([ZYTOOL, '--folder', folder, 'serve', '--listen', HOST + ':0', *extra],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if 'listening on' not in line:
            self.proc.kill()
            raise RuntimeError('the service did not start: %r %r' % (line, self.proc.stderr.read()))
        self.port = int(line.rsplit(':', 1)[1])

    def connection(self, timeout=10):
        return http.client.HTTPConnection(HOST, self.port, timeout=timeout)

    def get(self, path, method='GET', body=None, headers=None, conn=None):
        own = conn is None
        conn = conn or self.connection()
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            if own:
                conn.close()

    def close(self):
        self.proc.terminate()
        try:
            out, err = self.proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
        return out + err


def cli(folder, *args):
    r = subprocess.run([ZYTOOL, '--folder', folder, *args], capture_output=True, timeout=60)
    assert r.returncode == 0, (args, r.stderr)
    return r.stdout


def q(text):
    return urllib.parse.quote(text, safe='')


# Requests with their zytool command line: the bodies must be the same bytes.
SAME_AS_CLI = [
    ('/v1/tax/8471301000?quantity=1&unit-value=100&origin=' + q('日本'),
     ['tax', '8471301000', '--quantity', '1', '--unit-value', '100', '--origin', '日本', '--json']),
    ('/v1/tax/2204210000?quantity=10&quantity2=7.5&unit-value=12.5&export=false',
     ['tax', '2204210000', '--quantity', '10', '--quantity2', '7.5', '--unit-value', '12.5', '--json']),
    ('/v1/tax/8471.3010.00?quantity=2&unit-value=50&export',
     ['tax', '8471.3010.00', '--quantity', '2', '--unit-value', '50', '--export', '--json']),
    ('/v1/audit/8471301000', ['audit', '8471301000', '--json']),
    ('/v1/audit/0101210010?trade=' + q('0110一般貿易') + '&origin=' + q('日本') +
     '&export=1&used=true&area=other-area',
     ['audit', '0101210010', '--trade', '0110一般貿易', '--origin', '日本', '--export', '--used',
      '--other-area', '--json']),
    ('/v1/audit/123', ['audit', '123', '--json']),
    ('/v1/search?q=' + q('手機'), ['search', '手機', '--json']),
    ('/v1/search?q=8471&class=1', ['search', '8471', '--class', '--json']),
    ('/v1/rebate?code=8471&name=' + q('電腦'), ['rebate', '--code', '8471', '--name', '電腦', '--json']),
    ('/v1/sheet/8471301000?origin=' + q('日本'), ['sheet', '8471301000', '--origin', '日本', '--json']),
]
CALC_BODY = {'code': '8471301000', 'terms': 'FOB', 'price': 100, 'quantity': '10', 'freight': 50,
             'insurance': '10', 'exchange': 7.1, 'origin': '日本'}
CALC_ARGS = ['calc', '8471301000', '--terms', 'FOB', '--price', '100', '--quantity', '10', '--freight', '50',
             '--insurance', '10', '--exchange', '7.1', '--origin', '日本', '--json']

# Bad input: (method, path, body, status, parameter named in the answer).
ERRORS = [
    ('GET', '/v1/tax/84713010A0?quantity=1&unit-value=1', None, 400, 'code'),
    ('GET', '/v1/tax/8471301000?quantity=1e308&unit-value=1', None, 400, 'quantity'),
    ('GET', '/v1/tax/8471301000?quantity=NaN&unit-value=1', None, 400, 'quantity'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=inf', None, 400, 'unit-value'),
    ('GET', '/v1/tax/8471301000?quantity=' + q('１０') + '&unit-value=1', None, 400, 'quantity'),
    ('GET', '/v1/tax/8471301000?quantity=0x10&unit-value=1', None, 400, 'quantity'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1,5', None, 400, 'unit-value'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&quantity2=-1', None, 400, 'quantity2'),
    ('GET', '/v1/tax/8471301000?unit-value=1', None, 400, 'quantity'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&origin=%E6%97', None, 400, 'origin'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&origin=%ZZ', None, 400, 'origin'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&date=2026-02-30', None, 400, 'date'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&unit-value=2', None, 400, 'unit-value'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit_value=1', None, 400, 'unit_value'),
    ('GET', '/v1/tax/8471301000?quantity=1&unit-value=1&export=maybe', None, 400, 'export'),
    ('GET', '/v1/audit/8471301000?area=moon', None, 400, 'area'),
    ('GET', '/v1/audit/%2E%2E%2Fetc', None, 400, 'code'),
    ('GET', '/v1/sheet/8471301000?origin=' + 'x' * 300, None, 400, 'origin'),
    ('GET', '/v1/search?class=1', None, 400, 'q'),
    ('GET', '/v1/search?q=%27%27', None, 400, 'q'),
    ('GET', '/v1/rebate?code=84a', None, 400, 'code'),
    ('POST', '/v1/calc', b'{not json', 400, 'body'),
    ('POST', '/v1/calc', json.dumps(dict(CALC_BODY, price='1e3')).encode(), 400, 'price'),
    ('POST', '/v1/calc', json.dumps(dict(CALC_BODY, price=1e308)).encode(), 400, 'price'),
    ('POST', '/v1/calc', json.dumps(dict(CALC_BODY, terms='EXW')).encode(), 400, 'terms'),
    ('POST', '/v1/calc', json.dumps(dict(CALC_BODY, file='/etc/passwd')).encode(), 400, 'file'),
    ('GET', '/v1/nothing', None, 404, None),
    ('GET', '/v1/tax', None, 404, None),
    ('GET', '/v1/tax/8471301000/more', None, 404, None),
    ('POST', '/v1/tax/8471301000', b'', 405, None),
    ('GET', '/v1/calc', None, 405, None),
    ('POST', '/v1/calc', b'{' + b' ' * 70000 + b'}', 413, None),
]


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = cls.tmp.name
        shutil.copy(DATABASE, os.path.join(cls.folder, 'Ftzy41.zyt'))
        cls.service = Service(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.tmp.cleanup()

    def test_answers_are_those_of_the_command_line(self):
        for path, args in SAME_AS_CLI:
            status, headers, body = self.service.get(path)
            self.assertEqual(status, 200, path)
            self.assertTrue(headers['Content-Type'].startswith('application/json'))
            self.assertEqual(body.decode(), cli(self.folder, *args).decode(), path)
        status, _, body = self.service.get('/v1/calc', 'POST', json.dumps(CALC_BODY).encode(),
                                           {'Content-Type': 'application/json'})
        self.assertEqual(status, 200)
        self.assertEqual(body.decode(), cli(self.folder, *CALC_ARGS).decode())
        self.assertIn('完稅價格', json.loads(body)['reportText'])
        # A declaration date is taken as a day of the calendar.
        for date in ('2026-01-01', '2024-02-29'):
            status, _, body = self.service.get('/v1/tax/8471301000?quantity=1&unit-value=100&date=' + date)
            self.assertEqual(status, 200, date)
            self.assertEqual(json.loads(body)['messages'], [], date)

    def test_health_and_description(self):
        status, _, body = self.service.get('/v1/health')
        health = json.loads(body)
        self.assertEqual(status, 200)
        self.assertRegex(health['version'], r'^\d+\.\d+\.\d+$')
        self.assertTrue(health['tariffEdition'])
        self.assertRegex(health['databaseBuilt'], r'^\d{4}-\d\d-\d\dT')
        status, _, body = self.service.get('/v1/openapi.json')
        api = json.loads(body)
        self.assertEqual(status, 200)
        self.assertTrue(api['openapi'].startswith('3.'))
        for path in ['/v1/audit/{code}', '/v1/tax/{code}', '/v1/calc', '/v1/search', '/v1/rebate',
                     '/v1/sheet/{code}', '/v1/health', '/v1/openapi.json']:
            self.assertIn(path, api['paths'])

    def test_errors(self):
        for method, path, body, status, parameter in ERRORS:
            got, headers, answer = self.service.get(path, method, body)
            self.assertEqual(got, status, path)
            doc = json.loads(answer)
            self.assertEqual(doc.get('parameter'), parameter, path)
            self.assertEqual(doc['messages'], [], path)
            if status == 405:
                self.assertIn(headers['Allow'], ('GET', 'POST'))
        # The engine's own messages pass through unchanged with the answer.
        status, _, body = self.service.get('/v1/search?q=' + q('沒有這種東西的名稱'))
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)['messages'][0]['text'], '沒有找到符合條件的條目！')

    def test_keep_alive_and_close(self):
        conn = self.service.connection()
        for _ in range(3):
            status, _, _ = self.service.get('/v1/health', conn=conn)
            self.assertEqual(status, 200)
        status, headers, _ = self.service.get('/v1/health', headers={'Connection': 'close'}, conn=conn)
        self.assertEqual(headers.get('Connection'), 'close')
        conn.close()
        # Two requests sent at once on one connection are answered in order.
        with socket.create_connection((HOST, self.service.port), timeout=10) as s:
            s.sendall(b'GET /v1/sheet/8471301000 HTTP/1.1\r\nHost: x\r\n\r\n'
                      b'GET /v1/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n')
            data = read_all(s)
        self.assertRegex(data, rb'^HTTP/1.1 200 OK\r\n(.|\n)*HTTP/1.1 404 Not Found\r\n')

    def test_parallel_clients_get_the_command_lines_answers(self):
        expected = {path: cli(self.folder, *args) for path, args in SAME_AS_CLI}
        paths = list(expected)
        deadline = time.monotonic() + 3

        def client(n):
            conn = self.service.connection(timeout=20)
            done = wrong = 0
            try:
                while time.monotonic() < deadline and done < 200:
                    path = paths[(n + done) % len(paths)]
                    status, _, body = self.service.get(path, conn=conn)
                    wrong += status != 200 or body != expected[path]
                    done += 1
            finally:
                conn.close()
            return done, wrong

        with concurrent.futures.ThreadPoolExecutor(50) as pool:
            results = list(pool.map(client, range(50)))
        self.assertEqual(sum(w for _, w in results), 0)
        self.assertTrue(all(d > 0 for d, _ in results))

    def test_abusive_clients_are_refused_without_stopping_the_others(self):
        # A client that starts a request and never finishes it.
        slow = socket.create_connection((HOST, self.service.port), timeout=20)
        slow.sendall(b'GET /v1/health HTTP/1.1\r\nHost: x\r\n')
        # A head that never ends.
        flood = socket.create_connection((HOST, self.service.port), timeout=10)
        flood_answer = []

        def send_flood():
            try:
                flood.sendall(b'GET /v1/health HTTP/1.1\r\n')
                for i in range(2000):
                    flood.sendall(b'X-Filler-%d: %s\r\n' % (i, b'a' * 100))
            except OSError:
                pass

        # 10 MB of body.
        big = socket.create_connection((HOST, self.service.port), timeout=10)

        def send_big():
            try:
                big.sendall(b'POST /v1/calc HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n'
                            b'Content-Length: %d\r\n\r\n' % (10 * 1024 * 1024))
                chunk = b' ' * 65536
                for _ in range(160):
                    big.sendall(chunk)
            except OSError:
                pass

        threads = [threading.Thread(target=send_flood), threading.Thread(target=send_big)]
        for t in threads:
            t.start()
        # The others are answered meanwhile.
        for _ in range(5):
            self.assertEqual(self.service.get('/v1/health')[0], 200)
        for t in threads:
            t.join(20)
        flood_answer = read_all(flood)
        big_answer = read_all(big)
        self.assertTrue(flood_answer.startswith(b'HTTP/1.1 431 '), flood_answer[:80])
        self.assertTrue(big_answer.startswith(b'HTTP/1.1 413 '), big_answer[:80])
        # The slow client is let go after a while; the service still answers.
        slow_answer = read_all(slow)
        self.assertTrue(slow_answer.startswith(b'HTTP/1.1 408 '), slow_answer[:80])
        self.assertEqual(self.service.get('/v1/health')[0], 200)
        for s in (slow, flood, big):
            s.close()

    def test_a_replaced_database_is_read_without_a_restart(self):
        before = json.loads(self.service.get('/v1/health')[2])['databaseBuilt']
        fresh = os.path.join(self.folder, 'fresh.zyt')
        shutil.copy(DATABASE, fresh)
        with sqlite3.connect(fresh) as db:
            db.execute("update meta set value = '2099-01-02T03:04:05Z' where key = 'build_time'")
        db.close()
        os.replace(fresh, os.path.join(self.folder, 'Ftzy41.zyt'))
        seen = set()
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            for answer in pool.map(lambda _: self.service.get('/v1/health')[2], range(32)):
                seen.add(json.loads(answer)['databaseBuilt'])
        self.assertNotEqual(before, '2099-01-02T03:04:05Z')
        self.assertEqual(seen, {'2099-01-02T03:04:05Z'})


def read_all(sock):
    data = b''
    try:
        while True:
            part = sock.recv(65536)
            if not part:
                break
            data += part
    except OSError:
        pass
    return data


class TokenTest(unittest.TestCase):
    def test_token(self):
        with tempfile.TemporaryDirectory() as folder:
            shutil.copy(DATABASE, os.path.join(folder, 'Ftzy41.zyt'))
            token = 'k3y-' + os.urandom(12).hex()
            token_file = os.path.join(folder, 'token')
            with open(token_file, 'w') as f:
                f.write(token + '\n')
            # Any address other than a loopback one needs a token; nothing listens without it.
            r = subprocess.run([ZYTOOL, '--folder', folder, 'serve', '--listen', '0.0.0.0:0'],
                               capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 2)
            self.assertIn('--token-file', r.stderr)
            service = Service(folder, '--token-file', token_file)
            try:
                cases = [({}, 401), ({'Authorization': 'Bearer wrong'}, 401),
                         ({'Authorization': 'Basic ' + token}, 401), ({'Authorization': token}, 401),
                         ({'Authorization': 'Bearer ' + token + 'x'}, 401),
                         ({'Authorization': 'Bearer ' + token}, 200), ({'Authorization': 'bearer ' + token}, 200)]
                for headers, status in cases:
                    got, answer_headers, body = service.get('/v1/health', headers=headers)
                    self.assertEqual(got, status, headers)
                    if status == 401:
                        self.assertEqual(answer_headers['WWW-Authenticate'], 'Bearer')
                        self.assertNotIn(token, body.decode())
            finally:
                output = service.close()
            self.assertNotIn(token, output)


if __name__ == '__main__':
    ZYTOOL, DATABASE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
