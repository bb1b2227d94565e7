// Serves the web page's directory on 127.0.0.1 (scripts/web, and the browser test and
// benchmark on a free port); not part of the page. Usage: node web/serve.js SITE_DIR PORT
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
    '.png': 'image/png',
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

// The site path a request names ("/dir/index.html"), or null when the request cannot name a
// file: a malformed URL or escape, a NUL byte, or ".." that climbs out of the site.
function sitePath(url) {
    let name;
    try {
        name = decodeURIComponent(new URL(url, 'http://localhost').pathname);
    } catch (e) {
        return null;
    }
    // The URL parser folds "..", but not where the slashes around it came escaped.
    if (name.includes('\0') || !name.startsWith('/') || name.split('/').includes('..')) {
        return null;
    }
    return name.endsWith('/') ? name + 'index.html' : name;
}

// Opens the file at `name` (a site path) when it is a regular file whose real location,
// links followed, lies inside the site at `realBase`: { handle, size }, or null for none.
// Every reply the server makes goes through here, so a variant of the name (a compressed
// copy beside the file) is looked up the same way.
async function openSiteFile(realBase, name) {
    let handle;
    try {
        const real = await fs.promises.realpath(path.join(realBase, name));
        if (!real.startsWith(realBase + path.sep)) return null;
        // Non-blocking: a named pipe would otherwise wait for a writer.
        handle = await fs.promises.open(real, fs.constants.O_RDONLY | fs.constants.O_NONBLOCK |
                                              fs.constants.O_NOFOLLOW);
        const st = await handle.stat();
        if (!st.isFile()) {
            await handle.close();
            return null;
        }
        return { handle, size: st.size };
    } catch (e) {
        if (handle) await handle.close().catch(() => {});
        return null;
    }
}

function reply(res, status) {
    res.writeHead(status);
    res.end();
}

// Serves `root` on `port` of 127.0.0.1 (0: a free one); resolves to { server, url }. Only
// regular files inside `root` are served; any other path is answered 400 or 404.
function serve(root, port = 0) {
    let realBase;
    try {
        realBase = fs.realpathSync(root);
    } catch (e) {
        return Promise.reject(e);
    }
    const answer = async (req, res) => {
        const name = sitePath(req.url);
        if (name === null) return reply(res, 400);
        const accepts = acceptedEncodings(req.headers['accept-encoding']);
        const candidates = encodings.filter(([coding]) => accepts(coding))
            .map(([coding, suffix]) => [coding, name + suffix]).concat([[null, name]]);
        for (const [coding, candidate] of candidates) {
            const file = await openSiteFile(realBase, candidate);
            if (file === null) continue;
            let data;
            try {
                data = await file.handle.readFile();
            } finally {
                await file.handle.close().catch(() => {});
            }
            const headers = {
                'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                'Content-Length': data.length,
                // Caches keep one answer per coding.
                'Vary': 'Accept-Encoding',
            };
            if (coding) headers['Content-Encoding'] = coding;
            res.writeHead(200, headers);
            res.end(data);
            return;
        }
        reply(res, 404);
    };
    const server = http.createServer((req, res) => {
        answer(req, res).catch(() => {
            // A file that vanished or failed while read: the reply, not the server, is lost.
            if (!res.headersSent) reply(res, 404);
            else res.destroy();
        });
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            resolve({ server, url: `http://127.0.0.1:${server.address().port}` });
        });
    });
}

module.exports = { serve, acceptedEncodings, sitePath, openSiteFile };

if (require.main === module) {
    const [root, port] = process.argv.slice(2);
    serve(root, Number(port)).then(({ url }) => {
        console.log(`Serving the game on ${url}/ (Ctrl+C stops)`);
    }, (e) => {
        console.error(`cannot serve ${root} on port ${port}: ${e.message}`);
        process.exit(1);
    });
}
