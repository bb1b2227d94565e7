// A level in a link: its source text, deflated and base64url-encoded after "#level=" in the
// address, so no server keeps anything. A link is untrusted: its length and the unpacked
// size are bounded, and every way it can be wrong has its own message. The text it gives
// is only ever handed to the game's level compiler, never run or fetched.
'use strict';

(function (global) {
    const PREFIX = '#level=';
    const MAX_LINK_CHARS = 16000;   // a 64 x 64 level of noise packs into about 6000
    const MAX_SOURCE_BYTES = 16384;  // a 64 x 64 level with a long comment fits

    function toBase64Url(bytes) {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    }
    function fromBase64Url(text) {
        const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
        const bytes = new Uint8Array(plain.length);
        for (let i = 0; i < plain.length; ++i) bytes[i] = plain.charCodeAt(i);
        return bytes;
    }

    // Reads a stream whole, but no more than `limit` bytes: null past it.
    async function readAtMost(stream, limit) {
        const reader = stream.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            size += value.length;
            if (size > limit) {
                reader.cancel().catch(() => {});
                return null;
            }
            parts.push(value);
        }
        const out = new Uint8Array(size);
        let at = 0;
        for (const part of parts) {
            out.set(part, at);
            at += part.length;
        }
        return out;
    }

    async function pipe(bytes, transform, limit) {
        const stream = new Blob([bytes]).stream().pipeThrough(transform);
        return readAtMost(stream, limit);
    }

    // The fragment (with "#level=") that carries `source`.
    async function encode(source) {
        const packed = await pipe(new TextEncoder().encode(source),
                                  new CompressionStream('deflate-raw'), Infinity);
        return PREFIX + toBase64Url(packed);
    }

    // { source } or { error }: what is wrong with the fragment, in words for the page.
    // null when the fragment carries no level at all.
    async function decode(fragment) {
        if (!fragment || !fragment.startsWith(PREFIX)) return null;
        const body = fragment.slice(PREFIX.length);
        if (fragment.length > MAX_LINK_CHARS) {
            return { error: `This level link is too long (${fragment.length} characters; a ` +
                            `level link has at most ${MAX_LINK_CHARS}), so it was not opened.` };
        }
        if (!body.length || !/^[A-Za-z0-9_-]+$/.test(body) || body.length % 4 === 1) {
            return { error: 'This level link is damaged: it holds characters or a length a ' +
                            'level link never has. Ask for the link again.' };
        }
        let source;
        try {
            source = await pipe(fromBase64Url(body), new DecompressionStream('deflate-raw'),
                                MAX_SOURCE_BYTES);
        } catch (e) {
            return { error: 'This level link is damaged: its level does not unpack (part of ' +
                            'the link may be missing). Ask for the link again.' };
        }
        if (source === null) {
            return { error: `The level in this link is too big (over ${MAX_SOURCE_BYTES} ` +
                            'bytes unpacked), so it was not opened.' };
        }
        let text;
        try {
            text = new TextDecoder('utf-8', { fatal: true }).decode(source);
        } catch (e) {
            text = null;
        }
        if (text === null || /[^\n\r\t\x20-\x7e\u00a0-\uffff]/.test(text)) {
            return { error: 'This level link is damaged: what it unpacks to is not a level\'s ' +
                            'text. Ask for the link again.' };
        }
        return { source: text };
    }

    global.levelLink = { encode, decode, PREFIX, MAX_LINK_CHARS, MAX_SOURCE_BYTES };
})(typeof window !== 'undefined' ? window : self);
