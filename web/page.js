// The page around the game: downloading it with a progress bar, a canvas that fills its space
// at the screen's pixel density, the keys the browser would otherwise take, touch controls,
// mute, pausing when the page is left, full screen, and a message for every way it can fail.
'use strict';

(function () {
    const $ = (id) => document.getElementById(id);
    const canvas = $('canvas');
    const stage = $('stage');

    // The game's program, or another build of it named in the address (the browser test's).
    const asked = new URLSearchParams(location.search).get('program');
    const program = asked && /^[a-z-]+$/.test(asked) ? asked : 'brimvale';

    // 'loading', 'playing', 'ended' or 'failed'.
    let state = 'loading';

    // The status box over the game: a message, the loading bar, and one button (made here for
    // a page that brings only the box).
    const status = $('status');
    if (status && !$('message')) {
        status.innerHTML = '<p id="message"></p><progress id="progress" max="100"></progress>' +
            '<button id="action" type="button" hidden></button>';
    }
    function show(text, { percent, button, onClick } = {}) {
        if (!status) return;
        status.hidden = text === null;
        if (text === null) return;
        $('message').textContent = text;
        const bar = $('progress');
        bar.hidden = percent === undefined;
        if (percent === null) bar.removeAttribute('value');
        else if (percent !== undefined) bar.value = percent;
        const action = $('action');
        action.hidden = !button;
        action.textContent = button || '';
        action.onclick = onClick || null;
    }
    const restart = () => location.reload();
    function fail(text, button, onClick) {
        if (state === 'failed' || state === 'ended') return;
        state = 'failed';
        if (window.Module && window.Module.pauseMainLoop) window.Module.pauseMainLoop();
        show(text, { button, onClick });
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    }

    // The canvas's backing store is its CSS size in device pixels: sharp at any density. The
    // game reads that size every frame and draws its 4:3 picture in the middle.
    function fitCanvas() {
        const rect = canvas.getBoundingClientRect();
        const dpr = window.devicePixelRatio || 1;
        const width = Math.max(1, Math.round(rect.width * dpr));
        const height = Math.max(1, Math.round(rect.height * dpr));
        if (canvas.width !== width) canvas.width = width;
        if (canvas.height !== height) canvas.height = height;
    }
    if (window.ResizeObserver) new ResizeObserver(fitCanvas).observe(canvas);
    window.addEventListener('resize', fitCanvas);
    fitCanvas();

    // Keys. While the game runs and the canvas has the focus, the keys it reads are kept from
    // the browser: arrows (scrolling), Enter, Escape, Alt and F10 (the menu bar), Ctrl and
    // Ctrl with an arrow (moving between words or tabs), F3 (find) and the letters it reads.
    // Every other key (reload, zoom, F11, F12, Tab, ...) is the browser's, and so is every key
    // once the game has ended.
    const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter',
                              'Escape', 'Alt', 'Control', 'F3', 'F10']);
    const gameLetters = new Set(['c', 'f', 'i', 'm', 'p']);
    const isControl = (element) => element && element !== canvas && element !== document.body &&
        element.matches('button, input, select, textarea, a[href]');
    function onKey(event) {
        if (state !== 'playing') return;
        if (document.activeElement !== canvas) {
            // A key pressed on one of the page's buttons is the button's; the game still
            // hears releases, so that no key stays held.
            if (event.type === 'keydown' && isControl(document.activeElement)) event.stopImmediatePropagation();
            return;
        }
        if (event.key === 'Tab' || event.key === 'Backspace') {
            // The game reads neither, and its window library would cancel both.
            event.stopImmediatePropagation();
            return;
        }
        const letter = event.key.length === 1 && !event.ctrlKey && !event.metaKey &&
            gameLetters.has(event.key.toLowerCase());
        if (gameKeys.has(event.key) || letter) event.preventDefault();
    }
    // Capturing on the window comes before the game's own listeners, which still see the key.
    window.addEventListener('keydown', onKey, true);
    window.addEventListener('keyup', onKey, true);
    stage.addEventListener('pointerdown', () => { if (state === 'playing') canvas.focus(); });
    // "Play again" with Enter as well as with the button.
    window.addEventListener('keydown', (event) => {
        if (state === 'ended' && event.key === 'Enter' && document.activeElement !== $('action')) restart();
    });

    // The keys of the touch controls and of the page's buttons, as the keyboard sends them.
    const keyCodes = {
        ArrowLeft: ['ArrowLeft', 37], ArrowUp: ['ArrowUp', 38], ArrowRight: ['ArrowRight', 39],
        ArrowDown: ['ArrowDown', 40], Enter: ['Enter', 13], Alt: ['AltLeft', 18],
        Control: ['ControlLeft', 17], p: ['KeyP', 80],
    };
    function sendKey(key, down) {
        if (state !== 'playing') return;
        const [code, keyCode] = keyCodes[key];
        const event = new KeyboardEvent(down ? 'keydown' : 'keyup', { key, code, bubbles: true, cancelable: true });
        Object.defineProperty(event, 'keyCode', { value: keyCode });
        Object.defineProperty(event, 'which', { value: keyCode });
        window.dispatchEvent(event);
    }

    // Touch controls: shown from the first touch, hidden again by a key press or a gamepad.
    const touch = $('touch');
    const held = new Map();  // pointer id -> the keys it holds
    function hold(pointer, keys) {
        const before = held.get(pointer) || [];
        for (const k of before) if (!keys.includes(k)) sendKey(k, false);
        for (const k of keys) if (!before.includes(k)) sendKey(k, true);
        if (keys.length) held.set(pointer, keys);
        else held.delete(pointer);
    }
    function releaseAll() {
        for (const pointer of [...held.keys()]) hold(pointer, []);
        for (const e of document.querySelectorAll('#touch .held')) e.classList.remove('held');
    }
    function padActive() {
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        return Array.from(pads || []).some((p) => p && p.connected &&
            (p.buttons.some((b) => b.pressed) || p.axes.some((a) => Math.abs(a) > 0.5)));
    }
    function watchForPad() {
        if (!touch || touch.hidden) return;
        if (padActive()) hideTouch();
        else requestAnimationFrame(watchForPad);
    }
    function showTouch() {
        if (!touch || !touch.hidden) return;
        touch.hidden = false;
        requestAnimationFrame(watchForPad);
    }
    function hideTouch() {
        if (!touch || touch.hidden) return;
        releaseAll();
        touch.hidden = true;
    }
    window.addEventListener('touchstart', showTouch, { capture: true, passive: true });
    window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') showTouch(); }, true);
    window.addEventListener('keydown', (e) => { if (e.isTrusted) hideTouch(); }, true);
    window.addEventListener('gamepadconnected', hideTouch);
    if (touch) {
        // The stick walks in eight directions: the touch's angle from its middle, in sectors.
        const stick = $('stick');
        const sectors = [['ArrowRight'], ['ArrowRight', 'ArrowUp'], ['ArrowUp'], ['ArrowLeft', 'ArrowUp'],
                         ['ArrowLeft'], ['ArrowLeft', 'ArrowDown'], ['ArrowDown'], ['ArrowRight', 'ArrowDown']];
        const steer = (e) => {
            const r = stick.getBoundingClientRect();
            const dx = (e.clientX - r.left) / r.width - 0.5, dy = (e.clientY - r.top) / r.height - 0.5;
            if (Math.hypot(dx, dy) < 0.12) return hold(e.pointerId, []);
            const sector = Math.round(Math.atan2(-dy, dx) / (Math.PI / 4));
            hold(e.pointerId, sectors[(sector + 8) % 8]);
        };
        stick.addEventListener('pointerdown', (e) => {
            e.preventDefault();
            stick.setPointerCapture(e.pointerId);
            stick.classList.add('held');
            steer(e);
        });
        stick.addEventListener('pointermove', (e) => { if (held.has(e.pointerId) || stick.hasPointerCapture(e.pointerId)) steer(e); });
        const letGo = (e) => {
            hold(e.pointerId, []);
            stick.classList.remove('held');
        };
        stick.addEventListener('pointerup', letGo);
        stick.addEventListener('pointercancel', letGo);
        for (const button of touch.querySelectorAll('button[data-key]')) {
            button.addEventListener('pointerdown', (e) => {
                e.preventDefault();
                button.setPointerCapture(e.pointerId);
                button.classList.add('held');
                hold(e.pointerId, [button.dataset.key]);
            });
            const up = (e) => {
                hold(e.pointerId, []);
                button.classList.remove('held');
            };
            button.addEventListener('pointerup', up);
            button.addEventListener('pointercancel', up);
            button.addEventListener('contextmenu', (e) => e.preventDefault());
        }
    }

    // Mute: the page's button and the game's M key switch the same sound.
    const mute = $('mute');
    function showMuted() {
        if (!mute || !window.Module || !window.Module._brimvale_muted) return;
        const muted = window.Module._brimvale_muted() !== 0;
        mute.textContent = muted ? 'Sound: off' : 'Sound: on';
        mute.setAttribute('aria-pressed', String(muted));
    }
    if (mute) {
        mute.addEventListener('click', () => {
            if (window.Module && window.Module._brimvale_toggle_mute) window.Module._brimvale_toggle_mute();
            showMuted();
            if (state === 'playing') canvas.focus();
        });
    }
    // After the game has heard the key (its listener captures on the window).
    window.addEventListener('keyup', showMuted);

    // Leaving the page, or another window taking the keyboard, pauses play as P does.
    function left() {
        releaseAll();
        if (state === 'playing' && window.Module._brimvale_focus_lost) window.Module._brimvale_focus_lost();
    }
    window.addEventListener('blur', left);
    document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') left(); });

    const fullscreen = $('fullscreen');
    if (fullscreen) fullscreen.addEventListener('click', async () => {
        try {
            await stage.requestFullscreen();
            // Escape would otherwise leave full screen before the game saw it.
            if (navigator.keyboard && navigator.keyboard.lock) {
                await navigator.keyboard.lock(['Escape', 'F3', 'F10', 'AltLeft', 'ControlLeft']);
            }
        } catch (e) {
            // Full screen refused: the game goes on in the page.
        }
        canvas.focus();
    });
    document.addEventListener('fullscreenchange', () => {
        if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) {
            navigator.keyboard.unlock();
        }
    });

    // Losing the WebGL context loses every texture and the drawing state with it.
    canvas.addEventListener('webglcontextlost', () => {
        fail('The browser took the graphics away from the game (its WebGL context was lost), ' +
             'so the picture has stopped. Restart the game to play on.', 'Restart', restart);
    });
    function crashed(what) {
        if (state !== 'playing' && state !== 'loading') return;
        fail(`The game stopped on an error (${what}). Restart it to play on.`, 'Restart', restart);
    }
    window.addEventListener('error', (e) => crashed(e.error ? String(e.error) : e.message));
    window.addEventListener('unhandledrejection', (e) => crashed(String(e.reason)));

    window.Module = Object.assign(window.Module || {}, {
        canvas: canvas,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        setStatus: () => {},  // the page shows its own progress
        onAbort: (what) => crashed(String(what)),
        onGameStarted: () => {
            if (state !== 'loading') return;
            state = 'playing';
            window.Module.gameStarted = true;
            fitCanvas();  // opening the game's window set the canvas to its own size
            show(null);
            showMuted();
            canvas.focus();
            if (window.onBrimvaleStarted) window.onBrimvaleStarted();
        },
        onGameExit: () => {
            window.Module.gameExited = true;
            releaseAll();
            hideTouch();
            if (state !== 'playing') return;
            state = 'ended';
            show('The game has ended.', { button: 'Play again', onClick: restart });
            if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
            $('action').focus();
        },
    });

    // A file's bytes, counting them as they arrive.
    async function download(name, onBytes) {
        let response;
        try {
            response = await fetch(name);
        } catch (e) {
            throw new Error(`${name}: no answer from the server`);
        }
        if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`.trim());
        if (!response.body || !response.body.getReader) {
            const whole = await response.arrayBuffer();
            onBytes(whole.byteLength);
            return whole;
        }
        const reader = response.body.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
            const { done, value } = await reader.read().catch(() => {
                throw new Error(`${name}: the download broke off`);
            });
            if (done) break;
            parts.push(value);
            size += value.length;
            onBytes(value.length);
        }
        const bytes = new Uint8Array(size);
        let at = 0;
        for (const part of parts) {
            bytes.set(part, at);
            at += part.length;
        }
        return bytes.buffer;
    }

    // The program, its WebAssembly and its data, with the share received on the bar: the
    // plain sizes come from NAME.sizes.json (a compressed reply's length is not what arrives).
    let attempt = 0;
    async function load() {
        state = 'loading';
        const mine = ++attempt;  // a failed attempt's other downloads may still be arriving
        show('Loading...', { percent: null });
        let sizes = null;
        try {
            const reply = await fetch(`${program}.sizes.json`);
            if (reply.ok) sizes = await reply.json();
        } catch (e) {
            sizes = null;
        }
        const total = sizes ? (sizes.js || 0) + (sizes.wasm || 0) + (sizes.data || 0) : 0;
        let received = 0;
        const counted = (n) => {
            received += n;
            if (total > 0 && mine === attempt && state === 'loading') {
                const percent = Math.min(100, Math.floor(100 * received / total));
                show(`Loading... ${percent} %`, { percent });
            }
        };
        let files;
        try {
            files = await Promise.all(['js', 'wasm', 'data'].map((ext) => download(`${program}.${ext}`, counted)));
        } catch (e) {
            state = 'loading-failed';
            show(`The game could not be downloaded (${e.message}). Check the connection and try again.`,
                 { button: 'Try again', onClick: load });
            return;
        }
        const [js, wasm, data] = files;
        show('Starting...', { percent: 100 });
        window.Module.wasmBinary = wasm;
        window.Module.getPreloadedPackage = (name) => (name.endsWith('.data') ? data : null);
        const script = document.createElement('script');
        script.textContent = new TextDecoder().decode(js);
        document.body.appendChild(script);
    }

    function webglAvailable() {
        try {
            const probe = document.createElement('canvas').getContext('webgl');
            const release = probe && probe.getExtension('WEBGL_lose_context');
            if (release) release.loseContext();  // one context fewer held by the page
            return !!probe;
        } catch (e) {
            return false;
        }
    }

    if (location.protocol === 'file:') {
        state = 'failed';
        show('This page was opened as a file, and browsers run no game from a file. Serve its ' +
             'folder over HTTP and open that address: scripts/web in the game\'s source does it ' +
             '(http://127.0.0.1:8000/), and so does "python3 -m http.server" in the folder.');
    } else if (!webglAvailable()) {
        state = 'failed';
        show('This game needs WebGL, and this browser has it turned off or cannot offer it. ' +
             'Turn on hardware acceleration (or WebGL) in the browser\'s settings, or open the ' +
             'page in another browser.');
    } else if (window.beforeGameLoad) {
        // The page may first decide whether the game loads at all (a wrong level link).
        window.beforeGameLoad(show).then((go) => { if (go) load(); else state = 'failed'; });
    } else {
        load();
    }
})();
