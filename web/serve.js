// Serves the web page's directory on 127.0.0.1 (scripts/web, and the browser test and
// benchmark on a free port); not part of the page. Usage: node web/serve.js SITE_DIR PORT
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
};

// Precompressed copies beside a file (web/compress.js), in the order they are preferred.
const encodings = [['br', '.br'], ['gzip', '.gz']];

// The content codings an Accept-Encoding header allows, by name ("*" stands for any other).
function acceptedEncodings(header) {
    const allowed = new Map();
    for (const part of String(header || '').split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        if (!name) continue;
        const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        allowed.set(name, !q || Number(q.slice(2)) > 0);
    }
    return (coding) => (allowed.has(coding) ? allowed.get(coding) : allowed.get('*') === true);
}

// Serves `root` on `port` of 127.0.0.1 (0: a free one); resolves to { server, url }. Only
// files inside `root` are served.
function serve(root, port = 0) {
    const base = path.resolve(root);
    const server = http.createServer((req, res) => {
        let name;
        try {
            name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
        } catch (e) {
            res.writeHead(400);
            res.end();
            return;
        }
        if (name.endsWith('/')) name += 'index.html';
        const file = path.resolve(base, '.' + name);
        if (!file.startsWith(base + path.sep)) {
            res.writeHead(403);
            res.end();
            return;
        }
        const accepts = acceptedEncodings(req.headers['accept-encoding']);
        const candidates = encodings.filter(([coding]) => accepts(coding))
            .map(([coding, suffix]) => [coding, file + suffix]).concat([[null, file]]);
        const tryNext = () => {
            const [coding, candidate] = candidates.shift();
            fs.readFile(candidate, (err, data) => {
                if (err && candidates.length > 0) return tryNext();
                if (err) {
                    res.writeHead(404);
                    res.end();
                    return;
                }
                const headers = {
                    'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                    'Content-Length': data.length,
                    // Caches keep one answer per coding.
                    'Vary': 'Accept-Encoding',
                };
                if (coding) headers['Content-Encoding'] = coding;
                res.writeHead(200, headers);
                res.end(data);
            });
        };
        tryNext();
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolve({ server, url: `http://127.0.0.1:${server.address().port}` });
        });
    });
}

module.exports = { serve, acceptedEncodings };

if (require.main === module) {
    const [root, port] = process.argv.slice(2);
    serve(root, Number(port)).then(({ url }) => {
        console.log(`Serving the game on ${url}/ (Ctrl+C stops)`);
    }, (e) => {
        console.error(`cannot serve on port ${port}: ${e.message}`);
        process.exit(1);
    });
}
