// The page around the game: the canvas, the keys the browser would otherwise take, full
// screen, and what the page shows when the game has ended.
'use strict';

(function () {
    const canvas = document.getElementById('canvas');
    const status = document.getElementById('status');

    // While the game has the keyboard, these keys are the game's and not the browser's: F3
    // (find), F10 and Alt (the menu bar), Ctrl with an arrow (moving between words or tabs),
    // arrows and space (scrolling), Escape and Enter.
    const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter',
                              'NumpadEnter', 'Escape', 'Alt', 'AltLeft', 'AltRight', 'Control',
                              'ControlLeft', 'ControlRight', 'F1', 'F3', 'F5', 'F6', 'F7', 'F10',
                              'Space', 'Tab']);
    function gameHasKeys() {
        const active = document.activeElement;
        return active === canvas || active === document.body || active === null;
    }
    function keepKey(event) {
        if (gameHasKeys() && (gameKeys.has(event.code) || gameKeys.has(event.key) ||
                              event.ctrlKey || event.altKey || /^F\d+$/.test(event.key))) {
            event.preventDefault();
        }
    }
    // Capturing on the window comes before the game's own listeners, which still see the key.
    window.addEventListener('keydown', keepKey, true);
    window.addEventListener('keyup', keepKey, true);
    canvas.addEventListener('mousedown', () => canvas.focus());

    const fullscreen = document.getElementById('fullscreen');
    if (fullscreen) fullscreen.addEventListener('click', async () => {
        try {
            await document.getElementById('stage').requestFullscreen();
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

    // The game's program, or another build of it named in the address (the browser test's).
    const asked = new URLSearchParams(location.search).get('program');
    const program = asked && /^[a-z-]+$/.test(asked) ? asked : 'brimvale';

    window.Module = Object.assign(window.Module || {}, {
        canvas: canvas,
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        setStatus: (text) => { if (!window.Module.gameExited) status.textContent = text; },
        onGameStarted: () => {
            window.Module.gameStarted = true;
            status.textContent = '';
            canvas.focus();
        },
        onGameExit: () => {
            window.Module.gameExited = true;
            status.textContent = 'The game has ended. Reload the page to play again.';
            if (document.fullscreenElement) document.exitFullscreen();
        },
    });
    const script = document.createElement('script');
    script.src = program + '.js';
    script.onerror = () => { status.textContent = 'The game could not be loaded.'; };
    document.body.appendChild(script);
})();
