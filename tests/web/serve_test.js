// The page's server on a small site with links, a named pipe and a secret beside it: fixed
// paths get the answers they should, then a bounded run of random request paths (seeded, so a
// failure repeats) must each get 200, 400 or 404, never anything from outside the site, and
// leave the server answering. Usage: node serve_test.js
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { serve } = require('../../web/serve.js');

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'brimvale-serve-'));
const site = path.join(work, 'site');
const files = {
    'index.html': '<p>the page</p>',
    'game.js': 'let game;',
    'sub/index.html': '<p>below</p>',
    'a b%.css': 'p {}',
    'game.js.gz': 'gzip of the game',
};
for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(site, name)), { recursive: true });
    fs.writeFileSync(path.join(site, name), text);
}
fs.mkdirSync(path.join(site, 'empty'));
const secret = 'SECRET of the player';
fs.writeFileSync(path.join(work, 'secret.txt'), secret);
fs.symlinkSync('game.js', path.join(site, 'inner-link.js'));
fs.symlinkSync('../secret.txt', path.join(site, 'outer-link'));
fs.symlinkSync('..', path.join(site, 'outer-dir'));
fs.symlinkSync('/etc/passwd', path.join(site, 'passwd'));
// Compressed copies that lead outside: the plain file is served, or nothing.
fs.symlinkSync('../secret.txt', path.join(site, 'index.html.br'));
fs.symlinkSync('../secret.txt', path.join(site, 'outer-link.gz'));
execFileSync('mkfifo', [path.join(site, 'pipe')]);

function unchunk(text) {
    let body = '';
    for (let at = 0; ;) {
        const eol = text.indexOf('\r\n', at);
        const size = parseInt(text.slice(at, eol), 16);
        if (eol < 0 || !(size > 0)) return body;
        body += text.substr(eol + 2, size);
        at = eol + 2 + size + 2;
    }
}

// One request as raw bytes, so that any path reaches the server as sent, with an
// Accept-Encoding header when `encodings` is given: { status, head, body }.
function request(port, target, encodings) {
    return new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1');
        const chunks = [];
        const timer = setTimeout(() => {
            socket.destroy();
            reject(new Error(`no answer within 10 s to ${JSON.stringify(target)}`));
        }, 10000);
        socket.on('data', (c) => chunks.push(c));
        socket.on('error', (e) => {
            clearTimeout(timer);
            reject(new Error(`${JSON.stringify(target)}: ${e.message}`));
        });
        socket.on('end', () => {
            clearTimeout(timer);
            const text = Buffer.concat(chunks).toString('latin1');
            const match = /^HTTP\/1\.1 (\d{3})/.exec(text);
            const head = text.indexOf('\r\n\r\n');
            let body = head < 0 ? '' : text.slice(head + 4);
            if (/^transfer-encoding: *chunked/im.test(text.slice(0, head))) body = unchunk(body);
            resolve({ status: match ? Number(match[1]) : 0, head: text.slice(0, head), body });
        });
        const accept = encodings === undefined ? '' : `Accept-Encoding: ${encodings}\r\n`;
        socket.write(Buffer.concat([Buffer.from('GET '), Buffer.from(target, 'latin1'),
            Buffer.from(` HTTP/1.1\r\nHost: 127.0.0.1\r\n${accept}Connection: close\r\n\r\n`)]));
    });
}

const fixed = [
    ['/', 200, files['index.html']],
    ['/index.html', 200, files['index.html']],
    ['/sub/', 200, files['sub/index.html']],
    ['/a%20b%25.css', 200, files['a b%.css']],
    ['/inner-link.js', 200, files['game.js']],
    ['/nothing.html', 404],
    ['/empty/', 404],
    ['/sub', 404],
    ['/outer-link', 404],
    ['/outer-dir/secret.txt', 404],
    ['/passwd', 404],
    ['/pipe', 404],
    ['/%00', 400],
    ['/index.html%00.js', 400],
    ['/%ff', 400],
    ['/%E0%A4%A', 400],
    ['/..%2fsecret.txt', 400],
    ['/sub%2f..%2f..%2fsecret.txt', 400],
    ['/../secret.txt', 404],
    ['/%2e%2e/secret.txt', 404],
    // [path, status, body, Accept-Encoding, Content-Encoding]
    ['/game.js', 200, files['game.js.gz'], 'gzip, br', 'gzip'],
    ['/game.js', 200, files['game.js'], 'br'],
    ['/', 200, files['index.html'], 'br, gzip'],
    ['/outer-link', 404, undefined, 'gzip'],
];

// mulberry32: the same sequence for the same seed everywhere.
function generator(seed) {
    let a = seed >>> 0;
    return () => {
        a = (a + 0x6d2b79f5) >>> 0;
        let t = a;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const pieces = ['/', '/', '//', '.', '..', '%2e', '%2E%2e', '%2f', '%2F', '%5c', '\\', '%00', '%',
    '%z', '%c3%28', '%ff', '%e2%82', '%C3%A9', '\xe9', '?', '?x=/..', '#', ';', '~', '*', 'index.html',
    'sub', 'empty', 'game.js', 'inner-link.js', 'outer-link', 'outer-dir', 'secret.txt', 'passwd',
    'pipe', 'a%20b%25.css', 'http://127.0.0.1/', 'a'.repeat(300), '%2e%2e%2f'];

function randomPath(next) {
    let p = next() < 0.9 ? '/' : '';
    const n = 1 + Math.floor(next() * 8);
    for (let i = 0; i < n; ++i) {
        if (next() < 0.15) {
            p += String.fromCharCode(Math.floor(next() * 256));
        } else {
            p += pieces[Math.floor(next() * pieces.length)];
        }
    }
    return p;
}

async function main() {
    const { server } = await serve(site);
    const port = server.address().port;
    try {
        for (const [target, status, body, accept, coding] of fixed) {
            const got = await request(port, target, accept);
            const where = `${target} (Accept-Encoding: ${accept})`;
            assert.strictEqual(got.status, status, `${where}: status`);
            if (body !== undefined) assert.strictEqual(got.body, body, `${where}: body`);
            const sent = /^content-encoding: *(\S+)/im.exec(got.head);
            assert.strictEqual(sent ? sent[1] : undefined, coding, `${where}: Content-Encoding`);
        }
        console.log(`  ${fixed.length} fixed paths: ok`);

        const seed = Number(process.env.SERVE_FUZZ_SEED || Date.now() % 1000000);
        const next = generator(seed);
        const served = new Set(Object.values(files));
        const started = Date.now();
        let sent = 0;
        // At most 3000 requests or 30 s, whichever comes first.
        while (sent < 3000 && Date.now() - started < 30000) {
            const target = randomPath(next);
            const accept = ['gzip, br', 'br', undefined][Math.floor(next() * 3)];
            const got = await request(port, target, accept);
            const where = `seed ${seed}, path ${JSON.stringify(target)}, Accept-Encoding ${accept}`;
            assert.ok([200, 400, 404].includes(got.status), `${where}: status ${got.status}`);
            assert.ok(!got.body.includes('SECRET') && !got.body.includes('root:'), `${where}: outside file served`);
            if (got.status === 200) assert.ok(served.has(got.body), `${where}: served ${JSON.stringify(got.body)}`);
            sent += 1;
        }
        const after = await request(port, '/');
        assert.strictEqual(after.body, files['index.html'], 'the page after the random paths');
        console.log(`  ${sent} random paths (seed ${seed}): ok`);
    } finally {
        server.close();
        fs.rmSync(work, { recursive: true, force: true });
    }
}

main().then(() => console.log('serve: ok'), (e) => {
    console.error(`FAIL: ${e.message}`);
    process.exitCode = 1;
});
