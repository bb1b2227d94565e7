// A level link opened in the game's page: the level is played as soon as the game has
// started, with a way into the editor. A wrong link stops here with its message: the game
// is not even downloaded.
'use strict';

(function () {
    const opened = levelLink.decode(location.hash);
    window.beforeGameLoad = async (show) => {
        const got = await opened;
        if (!got) return true;
        if (got.error) {
            show(got.error, { button: 'Play the game\'s own levels',
                              onClick: () => { location.href = location.pathname; } });
            return false;
        }
        const edit = document.getElementById('edit');
        if (edit) {
            edit.href = `editor.html${location.hash}`;
            edit.hidden = false;
        }
        window.onBrimvaleStarted = () => {
            const error = window.Module.ccall('brimvale_play_source', 'string', ['string'], [got.source]);
            if (error) {
                window.Module.pauseMainLoop();
                show(`The level in this link cannot be played: ${error}.`, {
                    button: 'Play the game\'s own levels',
                    onClick: () => { location.href = location.pathname; } });
            }
        };
        return true;
    };
})();
