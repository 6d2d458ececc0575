// Native alert and confirm for every document. alert does not wait for the dialog; confirm answers with a
// promise. Where the host refuses the call (the framed service), alert shows nothing and confirm rejects.
const invoke = window.__BRIDGE_INTERNALS__.invoke;
window.alert = function (message) {
  invoke('plugin:dialog|message', { message: message.toString() });
};
window.confirm = async function (message) {
  return (await invoke('plugin:dialog|message', { message: message.toString(), buttons: 'OkCancel' })) === 'Ok';
};
